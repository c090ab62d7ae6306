#pragma once
// The whole test-support library at once: scripts, the runner, golden pictures.
#include "support/Golden.h"
#include "support/OtherUser.h"
#include "support/Run.h"
#include "support/Script.h"
