#include "Shortcuts/DBus/BusCallScreen.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <QByteArray>

#include "Shortcuts/DBus/BusCallGate.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

// The screen's own, in a namespace of its own: first libdbus as far as the
// screen uses it, as its header declares it. The header is not needed to
// build: the functions are found in the libdbus that the toolkit has loaded.
namespace orvane::screening {

struct DBusConnection;
struct DBusMessage;
// Room for the iterator, which the caller provides (72 bytes on 64-bit
// systems).
struct DBusMessageIter {
  void* room[16];
};
using dbus_bool_t = std::uint32_t;
enum DBusHandlerResult { handled = 0, notYetHandled = 1, needMemory = 2 };
using DBusHandleMessageFunction = DBusHandlerResult (*)(DBusConnection*, DBusMessage*, void*);
using DBusFreeFunction = void (*)(void*);
constexpr int kMethodCall = 1;

struct LibDBus {
  int (*messageType)(DBusMessage*) = nullptr;
  const char* (*path)(DBusMessage*) = nullptr;
  dbus_bool_t (*noReply)(DBusMessage*) = nullptr;
  dbus_bool_t (*firstArgument)(DBusMessage*, DBusMessageIter*) = nullptr;
  int (*type)(DBusMessageIter*) = nullptr;
  dbus_bool_t (*next)(DBusMessageIter*) = nullptr;
  void (*contents)(DBusMessageIter*, DBusMessageIter*) = nullptr;
  void (*value)(DBusMessageIter*, void*) = nullptr;
  DBusMessage* (*errorReply)(DBusMessage*, const char*, const char*) = nullptr;
  dbus_bool_t (*send)(DBusConnection*, DBusMessage*, std::uint32_t*) = nullptr;
  void (*unref)(DBusMessage*) = nullptr;
  bool found = false;

  static const LibDBus& loaded() {
    static const LibDBus library = [] {
      LibDBus found;
      found.found = find(found.messageType, "dbus_message_get_type") &&
                    find(found.path, "dbus_message_get_path") &&
                    find(found.noReply, "dbus_message_get_no_reply") &&
                    find(found.firstArgument, "dbus_message_iter_init") &&
                    find(found.type, "dbus_message_iter_get_arg_type") &&
                    find(found.next, "dbus_message_iter_next") &&
                    find(found.contents, "dbus_message_iter_recurse") &&
                    find(found.value, "dbus_message_iter_get_basic") &&
                    find(found.errorReply, "dbus_message_new_error") &&
                    find(found.send, "dbus_connection_send") &&
                    find(found.unref, "dbus_message_unref");
      return found;
    }();
    return library;
  }

 private:
  template <class Function>
  static bool find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
  }
};

// The bytes of the arguments as BusArgumentSize counts them, without the
// signatures of arrays, maps and structures, counted as they stand in the
// message until they pass the limit.
class LeastArgumentSize {
 public:
  LeastArgumentSize(const LibDBus& library, qsizetype limit) : dbus_(library), limit_(limit) {}

  bool passed() const { return bytes_ > limit_; }

  // The values from `at` to the end of the container it walks.
  void addAll(DBusMessageIter& at) {
    do {
      const int type = dbus_.type(&at);
      if (type == 0) return;  // an empty container
      add(at, type);
    } while (!passed() && dbus_.next(&at));
  }

 private:
  void add(DBusMessageIter& at, int type) {
    switch (type) {
      case 's':
      case 'o':
        bytes_ += 4 + textLength(at) + 1;
        break;
      case 'g':
        bytes_ += 2 + textLength(at);
        break;
      case 'y':
        bytes_ += 1;
        break;
      case 'n':
      case 'q':
        bytes_ += 2;
        break;
      case 'b':
      case 'i':
      case 'u':
      case 'h':  // its value would be a copy of the descriptor: left unread
        bytes_ += 4;
        break;
      case 'x':
      case 't':
      case 'd':
        bytes_ += 8;
        break;
      case 'a':
        bytes_ += 4;
        addContents(at);
        break;
      case 'v':
        bytes_ += 3;  // the signature of a basic type
        addContents(at);
        break;
      case 'r':  // a structure
      case 'e':  // a map's entry
        addContents(at);
        break;
      default:  // none other passes libdbus's checks
        break;
    }
  }

  void addContents(DBusMessageIter& at) {
    DBusMessageIter contents;
    dbus_.contents(&at, &contents);
    addAll(contents);
  }

  // A text's UTF-8 bytes, counted no further than the limit.
  qsizetype textLength(DBusMessageIter& at) {
    const char* text = nullptr;
    dbus_.value(&at, &text);
    return static_cast<qsizetype>(::strnlen(text, static_cast<std::size_t>(limit_) + 1));
  }

  const LibDBus& dbus_;
  qsizetype limit_;
  qsizetype bytes_ = 0;
};

struct GuardedPaths {
  std::mutex mutex;
  std::vector<std::string> paths;

  // Never destroyed: the bus's thread may screen a call while the process
  // ends.
  static GuardedPaths& shared() {
    static auto* const guarded = new GuardedPaths;
    return *guarded;
  }

  bool contains(const char* path) {
    if (path == nullptr) return false;
    std::lock_guard lock(mutex);
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }
};

// Answers a call to a guarded object whose arguments are too large, in
// place of the handler behind the screen.
bool refusedAsTooLarge(DBusConnection* connection, DBusMessage* message) {
  const LibDBus& dbus = LibDBus::loaded();
  if (!dbus.found || dbus.messageType(message) != kMethodCall ||
      !GuardedPaths::shared().contains(dbus.path(message))) {
    return false;
  }
  DBusMessageIter arguments;
  if (!dbus.firstArgument(message, &arguments)) return false;
  LeastArgumentSize size(dbus, BusCallGate::kMaxArgumentBytes);
  size.addAll(arguments);
  if (!size.passed()) return false;
  if (!dbus.noReply(message)) {
    // Never destroyed, as the paths.
    static const auto* const name = new QByteArray(ShortcutsBusNames::tooLargeError.toUtf8());
    static const auto* const text = new QByteArray(BusCallGate::tooLargeMessage().toUtf8());
    if (DBusMessage* reply = dbus.errorReply(message, name->constData(), text->constData())) {
      dbus.send(connection, reply, nullptr);
      dbus.unref(reply);
    }
  }
  return true;
}

// A handler added to a connection, behind the screen.
struct Screened {
  DBusHandleMessageFunction handle;
  void* data;
  DBusFreeFunction freeData;
};

DBusHandlerResult screen(DBusConnection* connection, DBusMessage* message, void* data) {
  if (refusedAsTooLarge(connection, message)) return handled;
  const auto* behind = static_cast<const Screened*>(data);
  return behind->handle(connection, message, behind->data);
}

void freeScreened(void* data) {
  const auto* screened = static_cast<const Screened*>(data);
  if (screened->freeData) screened->freeData(screened->data);
  delete screened;
}

}  // namespace orvane::screening

namespace orvane {

void BusCallScreen::guard(const QString& objectPath) {
  screening::GuardedPaths& guarded = screening::GuardedPaths::shared();
  const std::string path = objectPath.toStdString();
  std::lock_guard lock(guarded.mutex);
  if (std::find(guarded.paths.begin(), guarded.paths.end(), path) == guarded.paths.end()) {
    guarded.paths.push_back(path);
  }
}

}  // namespace orvane

extern "C" __attribute__((visibility("default"))) orvane::screening::dbus_bool_t
dbus_connection_add_filter(orvane::screening::DBusConnection* connection,
                           orvane::screening::DBusHandleMessageFunction function, void* data,
                           orvane::screening::DBusFreeFunction freeData) {
  using AddFilter = decltype(&dbus_connection_add_filter);
  static const auto libdbusOwn =
      reinterpret_cast<AddFilter>(::dlsym(RTLD_NEXT, "dbus_connection_add_filter"));
  if (libdbusOwn == nullptr) return 0;
  auto* screened = new (std::nothrow) orvane::screening::Screened{function, data, freeData};
  if (screened == nullptr) return 0;  // libdbus's own answer when memory runs out
  if (!libdbusOwn(connection, &orvane::screening::screen, screened,
                  &orvane::screening::freeScreened)) {
    delete screened;
    return 0;
  }
  return 1;
}
