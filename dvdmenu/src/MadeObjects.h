#pragma once
// The objects the flat layer made (documents, players, edit instances),
// each with the way to delete it, so that one destroy function serves them
// all and a pointer it did not make is left alone.
namespace dvdmenu {
using ObjectDeleter = void (*)(void*);
void RegisterMadeObject(void* object, ObjectDeleter deleter);
// Deletes the object when the layer made it; anything else is ignored.
void DestroyMadeObject(void* object);
}  // namespace dvdmenu
