#pragma once
// Library-wide state behind the flat exports, for the library's own files
// and its tests.
class CDirect3DContext;

// The library's 3D context; null before start-up and after shutdown.
CDirect3DContext* TextEffectDirect3DContext();
// How many times start-up has started the style library in this process.
int TextEffectStyleStarts();
