#!/usr/bin/env bash
# Every name the foundation library promises to other modules is exported.
set -u
lib="$1"
syms=$(nm -D --defined-only -C "$lib") || exit 1
missing=0
while read -r name; do
  [ -z "$name" ] && continue
  grep -qF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done <<'NAMES'
CQVMemoryStream::CQVMemoryStream()
CQVMemoryStream::CQVMemoryStream(char16_t const*)
CQVMemoryStream::CQVMemoryStream(unsigned char const*, int)
CQVMemoryStream::Read(
CQVMemoryStream::ReadByte(
CQVMemoryStream::ReadWord(
CQVMemoryStream::ReadDword(
CQVMemoryStream::Write(
CQVMemoryStream::WriteByte(
CQVMemoryStream::WriteWord(
CQVMemoryStream::WriteDword(
CQVMemoryStream::Seek(
CQVMemoryStream::SaveToFile(
CQVMemoryStream::GetIStream(
BKFreeMemoryStream
CElementMsgQueue::Push_Event(
CElementMsgQueue::Wait_Event(
CElementThread::StartThread(
CElementThread::WaitForThreadExit()
CElementThread::OrvoThreadProc(
CResourceLoad::CResourceLoad(
CResourceLoad::LoadResource(unsigned int, CQVMemoryStream*)
CResourceLoad::LoadResource(unsigned int, void**, unsigned int&)
CResourceLoad::FreeResource(
CResourceLoad::UpdateResourceW(unsigned int, CQVMemoryStream*)
CResourceLoad::UpdateResourceW(unsigned int, void*, unsigned int)
BKLoadResource
GetLocalMemory
ReallocLocalMemory
FreeLocalMemory
SetRandomSeed
GetRandomNumber
BKCompareString
ConvertPosByDpi
InitializeBasekit
DeinitializeBasekit
mallocFrame
reallocFrame
freeFrame
fillFrame
copyFrame
resizeFrame
strechFrame
blendFrame
saveFrameToFile
saveFrameToStream
NAMES
exit $missing
