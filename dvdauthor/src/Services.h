#pragma once
// What the DVD authoring program asks of the machine, in one place so tests
// can stage it: the documents folder, volumes and their free space, the
// burner's readiness, starting the slideshow editor, the output engine's
// DVD job, the preview's player and the shutdown call.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "win32/notify.h"

class CDVDDocument;
class CDVDPlayInstance;
struct HWND__;

// The file system that holds a path (the nearest existing folder of it).
struct TVolume {
  uint64_t id = 0;       // tells volumes apart; 0 when unknown
  QString mountPoint;    // named in the questions
  int64_t freeBytes = 0;
};

// The output engine's DVD job.
struct TDVDOutCalls {
  void* (*Create)(CDVDDocument* document, NotifyCallback callback, void* user);
  int (*Start)(void* job);
  void (*Stop)(void* job);
  void (*Destroy)(void* job);
};

struct TDiscwrightServices {
  std::function<QString()> myDocuments;
  std::function<TVolume(const QString& path)> volumeOf;
  std::function<int(int burner)> checkBurnerReady;
  // Starts the slideshow editor with the arguments; false when it did not start.
  std::function<bool(const QStringList& arguments)> startEditor;
  // Whether a program the DVD job runs is found on the search path.
  std::function<bool(const QString& program)> toolInstalled;
  // Powers the machine off after a finished job; false when it refused.
  std::function<bool()> shutDown;
  TDVDOutCalls dvdOut;
  // The disc preview's player, drawing into window; null when it cannot be made.
  std::function<CDVDPlayInstance*(HWND__* window, CDVDDocument* document)> createPlayer;
};

// The program's services; tests replace members and restore them with
// ResetServices().
TDiscwrightServices& Services();
void ResetServices();

// The default of volumeOf: the device of the nearest existing folder, its
// mount point (the topmost folder on the same device) and the free space.
TVolume VolumeOfPath(const QString& path);
