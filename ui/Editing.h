// The control editing the panel reads and writes through.
#pragma once

#include "host/Commands.h"
#include "host/ControlChanges.h"
#include "host/ControlValueOps.h"
#include "host/HostKind.h"
#include "host/Visibility.h"
