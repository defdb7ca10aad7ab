#pragma once
// Shutting the machine down after a finished job.
#include "win32/export.h"
#include "win32/wintypes.h"

// Asks the login manager to power the machine off (interactively, so a
// policy agent may ask the user); flags is reserved and must be 0. Returns
// TRUE when the request was accepted, FALSE when it was refused or no login
// manager answered. With QV_AUTOHALT_LOG set in the environment the call only
// appends a line "OrvoShutDown <flags>" to that file and returns TRUE, so
// tests and dry runs never power anything off.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoShutDown(int flags);
