// Soak families of the attachment-time exports: locks and requests, render
// states, texture stages, transforms with lights and clip planes, clears and
// capability queries.
#include <cstring>

#include "soak.h"

namespace {

using soak::Context;
using soak::Expect;

// Locks, requests, bump values and recording: set and cleared again within
// the frame, so the runtime's own frame is drawn as usual.
void LocksAndRequests(Context& c) {
    // One table can hold all seven pairs because every entry has the type of LockZBuffer; an
    // export with another signature needs its own call. Column 0 sets, column 1 undoes, so the
    // order within a row matters.
    const HOST_EXPORT_TYPE(LockZBuffer) pairs[][2] = {
        {HOST_EXPORT(LockZBuffer), HOST_EXPORT(UnlockZBuffer)},
        {HOST_EXPORT(LockZWrites), HOST_EXPORT(UnlockZWrites)},
        {HOST_EXPORT(LockBlend), HOST_EXPORT(UnlockBlend)},
        {HOST_EXPORT(LockAlphaBlending), HOST_EXPORT(UnlockAlphaBlending)},
        {HOST_EXPORT(LockLights), HOST_EXPORT(UnlockLights)},
        {HOST_EXPORT(LockMultiplyTransform), HOST_EXPORT(UnLockMultiplyTransform)},
        {HOST_EXPORT(EnableRenderBumpTexture), HOST_EXPORT(DisableRenderBumpTexture)},
    };
    // Each pair is undone before the next one starts, so no two locks are held at once and none is
    // left over for the frame drawn afterwards.
    for (const auto& pair : pairs) {
        c.Bind(pair[0])();
        c.Bind(pair[1])();
    }
    // Runs only on frame numbers divisible by 50, such as 50 and 100.
    if (c.frame % 50 == 0) c.Bind(HOST_EXPORT(RenderBlack))();
    c.Bind(HOST_EXPORT(SetBumpInfo))(1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0);
    auto record = c.Bind(HOST_EXPORT(BSPRecord));
    // The export must return the very surface of the texture's frame 0, so addresses are compared,
    // not contents. The cast of a pointer to uint32_t needs a 32-bit build.
    Expect(reinterpret_cast<uint32_t>(record(c.texture.handle())),
           reinterpret_cast<uint32_t>(c.texture.frames.surface(0)), "BSPRecord");
    c.Bind(HOST_EXPORT(BSPStopRecord))();
    // Asked after BSPStopRecord: the expected count is 0 although a texture was passed to
    // BSPRecord just before.
    Expect(c.Bind(HOST_EXPORT(BSPCountTextures))(), 0, "BSPCountTextures");
    Expect(c.Bind(HOST_EXPORT(BSPGetTexture))(1), 0, "BSPGetTexture(1)");
    Expect(c.Bind(HOST_EXPORT(GetGCounter))(), 0, "GetGCounter");
    auto surface = c.Bind(HOST_EXPORT(GetIDirectDrawSurface));
    // Asks for frame 1 where BSPRecord was checked against frame 0, so the context's texture must
    // have at least two frames.
    Expect(reinterpret_cast<uint32_t>(surface(c.texture.handle(), 1)),
           reinterpret_cast<uint32_t>(c.texture.frames.surface(1)), "GetIDirectDrawSurface");
}

// Setters must return 0, while getters return the stored value itself. Blending and fog are
// switched off again here, but the blend modes, alpha reference, fog range and depth comparison
// stay as set when the function returns.
void RenderStates(Context& c) {
    auto set = c.Bind(HOST_EXPORT(SetRenderState));
    auto get = c.Bind(HOST_EXPORT(GetRenderState));
    // The value alternates between 0 and 1 from frame to frame, so a setter that did nothing would
    // be caught by the read-back on the next line.
    Expect(set(D3DRENDERSTATE_DITHERENABLE, c.frame & 1), 0, "SetRenderState(DITHERENABLE)");
    Expect(get(D3DRENDERSTATE_DITHERENABLE), c.frame & 1, "GetRenderState(DITHERENABLE)");
    Expect(c.Bind(HOST_EXPORT(SetRenderStateF))(D3DRENDERSTATE_FOGSTART, 0.25f), 0, "SetRenderStateF(FOGSTART)");
    Expect(c.Bind(HOST_EXPORT(SetSrcBlendMode))(D3DBLEND_SRCALPHA), 0, "SetSrcBlendMode");
    Expect(c.Bind(HOST_EXPORT(GetSrcBlendMode))(), D3DBLEND_SRCALPHA, "GetSrcBlendMode");
    Expect(c.Bind(HOST_EXPORT(SetDestBlendMode))(D3DBLEND_INVSRCALPHA), 0, "SetDestBlendMode");
    Expect(c.Bind(HOST_EXPORT(EnableAlphaBlending))(), 0, "EnableAlphaBlending");
    Expect(c.Bind(HOST_EXPORT(DisableAlphaBlending))(), 0, "DisableAlphaBlending");
    Expect(c.Bind(HOST_EXPORT(SetAlphaTestRef))(0.5f), 0, "SetAlphaTestRef");
    Expect(c.Bind(HOST_EXPORT(EnableFog))(), 0, "EnableFog");
    Expect(c.Bind(HOST_EXPORT(SetFogEnd))(100.0f), 0, "SetFogEnd");
    Expect(c.Bind(HOST_EXPORT(DisableFog))(), 0, "DisableFog");
    // The mask keeps the reference within eight bits: frame 300 sets 44, and the getter must
    // return 44 too.
    Expect(c.Bind(HOST_EXPORT(SetStencilRef))(c.frame & 0xFF), 0, "SetStencilRef");
    Expect(c.Bind(HOST_EXPORT(GetStencilRef))(), c.frame & 0xFF, "GetStencilRef");
    Expect(c.Bind(HOST_EXPORT(SetZFunc))(D3DCMP_LESSEQUAL), 0, "SetZFunc");
}

void TextureStages(Context& c) {
    auto set = c.Bind(HOST_EXPORT(SetTextureStageState));
    auto get = c.Bind(HOST_EXPORT(GetTextureStageState));
    Expect(set(1, D3DTSS_COLOROP, D3DTOP_DISABLE), 0, "SetTextureStageState(1, COLOROP)");
    // The getter takes the state first and the stage second, the reverse of the setter's order.
    Expect(get(D3DTSS_COLOROP, 1), D3DTOP_DISABLE, "GetTextureStageState(COLOROP, 1)");
    Expect(c.Bind(HOST_EXPORT(SetMipmapLODBias))(-0.5f, 0), 0, "SetMipmapLODBias");
    Expect(c.Bind(HOST_EXPORT(SetTexStageCoordIndex))(0, 0), 0, "SetTexStageCoordIndex");
    Expect(c.Bind(HOST_EXPORT(SetTexMinFilterAnisotropic))(0), 0, "SetTexMinFilterAnisotropic");
    // Comes after the anisotropic call so that stage 0 ends with linear minification whatever that
    // call selected.
    Expect(set(0, D3DTSS_MINFILTER, D3DTFN_LINEAR), 0, "SetTextureStageState(0, MINFILTER)");
}

void Transforms(Context& c) {
    D3DMATRIX world;
    std::memset(&world, 0, sizeof world);
    // With the memset this makes an identity matrix, so multiplying it onto the world transform
    // below leaves that transform unchanged.
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    auto set = c.Bind(HOST_EXPORT(SetTransform));
    Expect(set(D3DTRANSFORMSTATE_WORLD, &world), 0, "SetTransform(WORLD)");
    Expect(c.Bind(HOST_EXPORT(MultiplyTransform))(D3DTRANSFORMSTATE_WORLD, &world), 0, "MultiplyTransform(WORLD)");
    D3DMATRIX back;
    Expect(c.Bind(HOST_EXPORT(GetTransform))(D3DTRANSFORMSTATE_WORLD, &back), 0, "GetTransform(WORLD)");
    Expect(c.Bind(HOST_EXPORT(EnableLights))(), 0, "EnableLights");
    Expect(c.Bind(HOST_EXPORT(DisableLights))(), 0, "DisableLights");
    float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    // The clip plane exports are expected to return 1, unlike the transform and light calls above,
    // which return 0.
    Expect(c.Bind(HOST_EXPORT(SetClipPlane))(1, plane), 1, "SetClipPlane(1)");
    Expect(c.Bind(HOST_EXPORT(GetClipPlane))(0, plane), 1, "GetClipPlane(0)");
}

void Clears(Context& c) {
    // The whole-target clear has to come first, or it would wipe out the white rectangle cleared
    // next.
    Expect(c.Bind(HOST_EXPORT(DeviceClear))(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), 0,
           "DeviceClear");
    // Corners, not a size: from (8, 8) up to but not including (24, 24), a square of 16 by 16
    // pixels.
    D3DRECT rect = {8, 8, 24, 24};
    Expect(c.Bind(HOST_EXPORT(DeviceClearRect))(&rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), 0, "DeviceClearRect");
}

void Caps(Context& c) {
    const HOST_EXPORT_TYPE(SupportsBumpMapping) queries[] = {
        HOST_EXPORT(SupportsBumpMapping), HOST_EXPORT(SupportsLumiBumpMapping), HOST_EXPORT(SupportsAllStencilOPs),
        HOST_EXPORT(SupportsRangeFog),    HOST_EXPORT(SupportsMipMapLODBias),   HOST_EXPORT(SupportsCullCCW),
        HOST_EXPORT(SupportsAntiAliasing), HOST_EXPORT(SupportsAllZCmpCaps),    HOST_EXPORT(SupportsAnisotropy)};
    for (const auto& query : queries) {
        int32_t answer = c.Bind(query)();
        // Either answer is accepted, since capabilities differ between devices. Anything else, say
        // 2, goes to an Expect against 1 that cannot match, so it is reported under the export's
        // name.
        if (answer != 0 && answer != 1) Expect(answer, 1, query.name);
    }
    // One zeroed block of 26 words serves all three capability calls in turn; a larger record
    // would need a larger block.
    uint32_t record[26] = {};
    Expect(c.Bind(HOST_EXPORT(GetDevCaps))(record), 0, "GetDevCaps");
    Expect(c.Bind(HOST_EXPORT(GetTriCaps))(record), 0, "GetTriCaps");
    Expect(c.Bind(HOST_EXPORT(GetLineCaps))(record), 0, "GetLineCaps");
    // The address itself is not predictable, so only its being non-null is turned into the 1 that
    // is expected.
    Expect(c.Bind(HOST_EXPORT(GetDeviceGUID))() != nullptr, 1, "GetDeviceGUID");
    Expect(c.Bind(HOST_EXPORT(GetStencilBitDepth))(), 0, "GetStencilBitDepth");
    Expect(c.Bind(HOST_EXPORT(StencilBufferBitDepth))(), 0, "StencilBufferBitDepth");
}

}  // namespace

// These families are plain functions that keep nothing between calls; whatever varies comes from
// the context's frame number.
SOAK_FAMILY("locks and requests", LocksAndRequests);
SOAK_FAMILY("render states", RenderStates);
SOAK_FAMILY("texture stages", TextureStages);
SOAK_FAMILY("transforms, lights, clip planes", Transforms);
SOAK_FAMILY("clears", Clears);
SOAK_FAMILY("caps", Caps);
