// Hooks of another program in the SetTextureStageState slot (37), installed
// before vornex, that enter the method table again the way compiled layers
// do. Written in assembly, so that what they do with the stack does not
// depend on an optimiser: GCC at -O2 turns `return d->SetTextureStageState
// (stage, D3DTSS_ADDRESSV, v);` into a jump, and a hook may lend its caller's
// arguments as vornex's own stage forward does. Both re-enter the table at
// exactly the stack pointer of the call that reached them.
//
// Both act on D3DTSS_ADDRESS only, as a layer that splits it into its two
// halves: the caller's value goes to D3DTSS_ADDRESSU and D3DTSS_ADDRESSV
// through the table of the device passed, or of `reentryDevice` when that is
// set (Wine gives every device one table). Every other call goes to
// `forward`, the method the slot held before the hook. Native and Windows
// builds alike; one thread.
#pragma once

#include <cstdint>

namespace vx::testing::stage_hooks {

using Method = int32_t(__attribute__((stdcall)) *)(void* device, uint32_t stage, uint32_t type, uint32_t value);

// Sets ADDRESSU through the table with a call of its own, then ADDRESSV
// through the table in tail position: the caller's arguments, the type
// changed in place (the device too, with reentryDevice), and a jump.
int32_t __attribute__((stdcall)) TailCalling(void* device, uint32_t stage, uint32_t type, uint32_t value);

// Sets ADDRESSU only, lending its caller's arguments (the type changed in
// place, the device too with reentryDevice) to a call through the table: its
// caller's return address is kept in a word of its own during the call.
// Returns what that call returned.
int32_t __attribute__((stdcall)) Lending(void* device, uint32_t stage, uint32_t type, uint32_t value);

// Where the hooks forward every other call, and the device they enter the
// table on (null: the caller's). Set before the hook is reached.
void SetForward(Method method);
void SetReentryDevice(void* device);

}  // namespace vx::testing::stage_hooks
