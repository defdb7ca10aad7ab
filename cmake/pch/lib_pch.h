#pragma once
// What most files of the libraries and programs read first: the standard
// library's heavier headers and Qt's basics (where the file's target sees Qt).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>
#if __has_include(<QtGui/QImage>)
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#endif
#if __has_include(<QtWidgets/QWidget>)
#include <QtWidgets/QWidget>
#endif
