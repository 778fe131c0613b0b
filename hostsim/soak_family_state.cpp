// Soak families of the attachment-time exports: locks and requests, render
// states, texture stages, transforms with lights and clip planes, clears and
// capability queries.
#include <cstring>

#include "soak.h"

namespace {

using soak::Context;
using soak::Expect;

using VoidFn = void(__stdcall*)();
using ResultFn = int32_t(__stdcall*)();
using Set1Fn = int32_t(__stdcall*)(uint32_t);
using Set2Fn = int32_t(__stdcall*)(uint32_t, uint32_t);
using Get1Fn = uint32_t(__stdcall*)(uint32_t);
using FloatSetFn = int32_t(__stdcall*)(float);
using RecordFn = int32_t(__stdcall*)(void*);

// Locks, requests, bump values and recording: set and cleared again within
// the frame, so the runtime's own frame is drawn as usual.
void LocksAndRequests(Context& c) {
    const char* const pairs[][2] = {
        {"_LockZBuffer@0", "_UnlockZBuffer@0"},         {"_LockZWrites@0", "_UnlockZWrites@0"},
        {"_LockBlend@0", "_UnlockBlend@0"},             {"_LockAlphaBlending@0", "_UnlockAlphaBlending@0"},
        {"_LockLights@0", "_UnlockLights@0"},           {"_LockMultiplyTransform@0", "_UnLockMultiplyTransform@0"},
        {"_EnableRenderBumpTexture@0", "_DisableRenderBumpTexture@0"},
    };
    for (const auto& pair : pairs) {
        c.Bind<VoidFn>(pair[0])();
        c.Bind<VoidFn>(pair[1])();
    }
    if (c.frame % 50 == 0) c.Bind<VoidFn>("_RenderBlack@0")();
    c.Bind<void(__stdcall*)(float, float, float, float, float, float, uint32_t)>("_SetBumpInfo@28")(
        1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0);
    auto record = c.Bind<uint32_t(__stdcall*)(uint32_t)>("_BSPRecord@4");
    Expect(record(c.texture.handle()), reinterpret_cast<uint32_t>(c.texture.frames.surface(0)), "BSPRecord");
    c.Bind<VoidFn>("_BSPStopRecord@0")();
    Expect(c.Bind<ResultFn>("_BSPCountTextures@0")(), 0, "BSPCountTextures");
    Expect(c.Bind<Get1Fn>("_BSPGetTexture@4")(1), 0, "BSPGetTexture(1)");
    Expect(c.Bind<ResultFn>("_GetGCounter@0")(), 0, "GetGCounter");
    auto surface = c.Bind<uint32_t(__stdcall*)(uint32_t, uint32_t)>("_GetIDirectDrawSurface@8");
    Expect(surface(c.texture.handle(), 1), reinterpret_cast<uint32_t>(c.texture.frames.surface(1)),
           "GetIDirectDrawSurface");
}

void RenderStates(Context& c) {
    auto set = c.Bind<Set2Fn>("_SetRenderState@8");
    auto get = c.Bind<Get1Fn>("_GetRenderState@4");
    Expect(set(D3DRENDERSTATE_DITHERENABLE, c.frame & 1), 0, "SetRenderState(DITHERENABLE)");
    Expect(get(D3DRENDERSTATE_DITHERENABLE), c.frame & 1, "GetRenderState(DITHERENABLE)");
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, float)>("_SetRenderStateF@8")(D3DRENDERSTATE_FOGSTART, 0.25f), 0,
           "SetRenderStateF(FOGSTART)");
    Expect(c.Bind<Set1Fn>("_SetSrcBlendMode@4")(D3DBLEND_SRCALPHA), 0, "SetSrcBlendMode");
    Expect(c.Bind<ResultFn>("_GetSrcBlendMode@0")(), D3DBLEND_SRCALPHA, "GetSrcBlendMode");
    Expect(c.Bind<Set1Fn>("_SetDestBlendMode@4")(D3DBLEND_INVSRCALPHA), 0, "SetDestBlendMode");
    Expect(c.Bind<ResultFn>("_EnableAlphaBlending@0")(), 0, "EnableAlphaBlending");
    Expect(c.Bind<ResultFn>("_DisableAlphaBlending@0")(), 0, "DisableAlphaBlending");
    Expect(c.Bind<FloatSetFn>("_SetAlphaTestRef@4")(0.5f), 0, "SetAlphaTestRef");
    Expect(c.Bind<ResultFn>("_EnableFog@0")(), 0, "EnableFog");
    Expect(c.Bind<FloatSetFn>("_SetFogEnd@4")(100.0f), 0, "SetFogEnd");
    Expect(c.Bind<ResultFn>("_DisableFog@0")(), 0, "DisableFog");
    Expect(c.Bind<Set1Fn>("_SetStencilRef@4")(c.frame & 0xFF), 0, "SetStencilRef");
    Expect(c.Bind<ResultFn>("_GetStencilRef@0")(), c.frame & 0xFF, "GetStencilRef");
    Expect(c.Bind<Set1Fn>("_SetZFunc@4")(D3DCMP_LESSEQUAL), 0, "SetZFunc");
}

void TextureStages(Context& c) {
    auto set = c.Bind<int32_t(__stdcall*)(int32_t, uint32_t, uint32_t)>("_SetTextureStageState@12");
    auto get = c.Bind<int32_t(__stdcall*)(uint32_t, uint32_t)>("_GetTextureStageState@8");
    Expect(set(1, D3DTSS_COLOROP, D3DTOP_DISABLE), 0, "SetTextureStageState(1, COLOROP)");
    Expect(get(D3DTSS_COLOROP, 1), D3DTOP_DISABLE, "GetTextureStageState(COLOROP, 1)");
    Expect(c.Bind<int32_t(__stdcall*)(float, uint32_t)>("_SetMipmapLODBias@8")(-0.5f, 0), 0, "SetMipmapLODBias");
    Expect(c.Bind<Set2Fn>("_SetTexStageCoordIndex@8")(0, 0), 0, "SetTexStageCoordIndex");
    Expect(c.Bind<Set1Fn>("_SetTexMinFilterAnisotropic@4")(0), 0, "SetTexMinFilterAnisotropic");
    Expect(set(0, D3DTSS_MINFILTER, D3DTFN_LINEAR), 0, "SetTextureStageState(0, MINFILTER)");
}

void Transforms(Context& c) {
    D3DMATRIX world;
    std::memset(&world, 0, sizeof world);
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    auto set = c.Bind<int32_t(__stdcall*)(uint32_t, D3DMATRIX*)>("_SetTransform@8");
    Expect(set(D3DTRANSFORMSTATE_WORLD, &world), 0, "SetTransform(WORLD)");
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, D3DMATRIX*)>("_MultiplyTransform@8")(D3DTRANSFORMSTATE_WORLD, &world),
           0, "MultiplyTransform(WORLD)");
    D3DMATRIX back;
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, D3DMATRIX*)>("_GetTransform@8")(D3DTRANSFORMSTATE_WORLD, &back), 0,
           "GetTransform(WORLD)");
    Expect(c.Bind<ResultFn>("_EnableLights@0")(), 0, "EnableLights");
    Expect(c.Bind<ResultFn>("_DisableLights@0")(), 0, "DisableLights");
    float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, float*)>("_SetClipPlane@8")(1, plane), 1, "SetClipPlane(1)");
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, float*)>("_GetClipPlane@8")(0, plane), 1, "GetClipPlane(0)");
}

void Clears(Context& c) {
    Expect(c.Bind<int32_t(__stdcall*)(uint32_t, uint32_t, float, uint32_t)>("_DeviceClear@16")(
               D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
           0, "DeviceClear");
    D3DRECT rect = {8, 8, 24, 24};
    Expect(c.Bind<int32_t(__stdcall*)(D3DRECT*, uint32_t, uint32_t, float, uint32_t)>("_DeviceClearRect@20")(
               &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0),
           0, "DeviceClearRect");
}

void Caps(Context& c) {
    const char* const queries[] = {"_SupportsBumpMapping@0", "_SupportsLumiBumpMapping@0", "_SupportsAllStencilOPs@0",
                                   "_SupportsRangeFog@0",    "_SupportsMipMapLODBias@0",   "_SupportsCullCCW@0",
                                   "_SupportsAntiAliasing@0", "_SupportsAllZCmpCaps@0",    "_SupportsAnisotropy@0"};
    for (const char* query : queries) {
        int32_t answer = c.Bind<ResultFn>(query)();
        if (answer != 0 && answer != 1) Expect(answer, 1, query);
    }
    uint32_t record[26] = {};
    Expect(c.Bind<RecordFn>("_GetDevCaps@4")(record), 0, "GetDevCaps");
    Expect(c.Bind<RecordFn>("_GetTriCaps@4")(record), 0, "GetTriCaps");
    Expect(c.Bind<RecordFn>("_GetLineCaps@4")(record), 0, "GetLineCaps");
    Expect(c.Bind<const char*(__stdcall*)()>("_GetDeviceGUID@0")() != nullptr, 1, "GetDeviceGUID");
    Expect(c.Bind<ResultFn>("_GetStencilBitDepth@0")(), 0, "GetStencilBitDepth");
    Expect(c.Bind<ResultFn>("_StencilBufferBitDepth@0")(), 0, "StencilBufferBitDepth");
}

}  // namespace

SOAK_FAMILY("locks and requests", LocksAndRequests);
SOAK_FAMILY("render states", RenderStates);
SOAK_FAMILY("texture stages", TextureStages);
SOAK_FAMILY("transforms, lights, clip planes", Transforms);
SOAK_FAMILY("clears", Clears);
SOAK_FAMILY("caps", Caps);
