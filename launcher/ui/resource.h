// Resource identifiers of launcher.exe.
#pragma once

#define IDI_LAUNCHER 1
