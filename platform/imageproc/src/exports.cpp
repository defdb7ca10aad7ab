// The flat calls of the still-image editor: argument checks and forwarding.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>

#include "Editor.h"
#include "qvlog.h"

using imageproc::Editor;

namespace {
// Turns the opaque handle back into the Editor it points to, for the flat calls that check their
// arguments and forward to it. Creation gives out the Editor's own pointer as the handle, and
// deinit deletes it, so no call may use the handle afterwards. Calls made with a null handle do
// nothing or answer false, zero or null. The font calls need no handle and read one shared list.
Editor* Of(ImageHandle h) { return static_cast<Editor*>(h); }

// The list is built on the first call and then kept, so the application object must exist before
// the first font query; otherwise the list stays empty for the whole run.
const QStringList& Fonts() {
  static const QStringList fonts = QGuiApplication::instance() ? QFontDatabase::families() : QStringList{};
  return fonts;
}
}  // namespace

ImageHandle OrvoInitImageProcessing(ImageNotifyCallback callback, void* user, HWND canvas, int) {
  // No exception may cross the flat interface, so a failed construction is logged and becomes a
  // null handle.
  try {
    return new Editor(callback, user, canvas);
  } catch (...) {
    OrvoPrintfTextA("Image editor: cannot be created.");
    return nullptr;
  }
}

void OrvoDeinitImageProcessing(ImageHandle editor) { delete Of(editor); }

BOOL OrvoLoadFromData(const WCHAR* path, void* editData, ImageHandle editor) {
  // The path pointer is tested before its first character is read; an empty path fails without
  // reaching the editor.
  return editor && path && *path && Of(editor)->LoadFile(path, editData) ? TRUE : FALSE;
}

BOOL OrvoLoadFromDataColor(unsigned argb, int width, int height, void* editData, ImageHandle editor) {
  return editor && Of(editor)->LoadColor(argb, width, height, editData) ? TRUE : FALSE;
}

void* OrvoSaveDataToStream(ImageHandle editor) { return editor ? Of(editor)->Save() : nullptr; }

BOOL OrvoGetImageSize(int* width, int* height, ImageHandle editor) {
  // A default QSize is -1 x -1, so a null handle writes -1 to both outputs and returns FALSE.
  const QSize s = editor ? Of(editor)->EditedSize() : QSize();
  if (width) *width = s.width();
  if (height) *height = s.height();
  return editor && !s.isEmpty() ? TRUE : FALSE;
}

double OrvoScaleImage(double scale, ImageHandle editor) { return editor ? Of(editor)->Scale(scale) : 0.0; }
double OrvoAutoSizeImage(ImageHandle editor) { return editor ? Of(editor)->AutoSize() : 0.0; }

void OrvoResizeImageCanvas(int width, int height, ImageHandle editor) {
  if (editor) Of(editor)->ResizeCanvas(width, height);
}

int OrvoGetFontCount() { return int(Fonts().size()); }

WCHAR* OrvoGetFontName(int index, WCHAR* buffer) {
  if (!buffer) return nullptr;
  // Emptied before the index check, so an index out of range gives an empty string, while only a
  // null buffer gives null.
  buffer[0] = 0;
  if (index < 0 || index >= Fonts().size()) return buffer;
  // At most 31 UTF-16 units plus the terminator are written, so the caller's buffer must hold 32.
  const std::u16string name = Fonts()[index].left(31).toStdU16String();
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  return buffer;
}

#define QV_EDITOR_CALL(name, call) \
  void name(ImageHandle editor) {  \
    if (editor) Of(editor)->call(); \
  }
QV_EDITOR_CALL(OrvoNewText, NewText)
QV_EDITOR_CALL(OrvoDeleteSelText, DeleteSelText)
QV_EDITOR_CALL(OrvoEndText, EndText)
QV_EDITOR_CALL(OrvoBeginCrop, BeginCrop)
QV_EDITOR_CALL(OrvoRestoreCrop, RestoreCrop)
QV_EDITOR_CALL(OrvoBeginEffect, BeginEffect)
QV_EDITOR_CALL(OrvoRestoreEffect, RestoreEffect)
QV_EDITOR_CALL(OrvoRestoreRotate, RestoreRotate)
QV_EDITOR_CALL(OrvoUndo, Undo)
QV_EDITOR_CALL(OrvoRedo, Redo)
#undef QV_EDITOR_CALL

void OrvoBeginText(tagOrvoFont font, ImageHandle editor) {
  if (editor) Of(editor)->BeginText(font);
}

void OrvoSetFont(tagOrvoFont font, int mask, ImageHandle editor) {
  if (editor) Of(editor)->SetFont(font, mask);
}

void OrvoSetCrop(OrvoClipRect area, OrvoClipRect* out, ImageHandle editor) {
  if (!editor) return;
  const OrvoClipRect used = Of(editor)->SetCrop(area);
  if (out) *out = used;
}

void OrvoEndCrop(int apply, ImageHandle editor) {
  if (editor) Of(editor)->EndCrop(apply != 0);
}

BOOL OrvoCanRestoreCrop(ImageHandle editor) { return editor && Of(editor)->CanRestoreCrop() ? TRUE : FALSE; }

void OrvoExcuteEffect(int id, const int32_t* values, int count, ImageHandle editor) {
  // A count of 5 is passed on as 3 and -1 as 0; values must hold as many entries as the clamped
  // count.
  if (editor) Of(editor)->ExecuteEffect(id, values, std::clamp(count, 0, 3));
}

void OrvoEndEffect(int apply, ImageHandle editor) {
  if (editor) Of(editor)->EndEffect(apply != 0);
}

BOOL OrvoCanRestoreEffect(ImageHandle editor) { return editor && Of(editor)->CanRestoreEffect() ? TRUE : FALSE; }

void OrvoRotateImage(int quarterTurns, ImageHandle editor) {
  if (editor) Of(editor)->Rotate(quarterTurns);
}

void OrvoFlipImage(int direction, ImageHandle editor) {
  // Direction 1 passes false and 2 passes true; other values are ignored.
  if (editor && (direction == 1 || direction == 2)) Of(editor)->Flip(direction == 2);
}

BOOL OrvoCanRestoreRotate(ImageHandle editor) { return editor && Of(editor)->CanRestoreRotate() ? TRUE : FALSE; }

BOOL OrvoRenderEditedImage(tagVideoFrame* frame, ImageHandle editor) {
  return editor && frame && Of(editor)->Render(*frame) ? TRUE : FALSE;
}

HWND OrvoGetImageCanvas(ImageHandle editor) { return editor ? Of(editor)->CanvasWindow() : nullptr; }
