#include "Shortcuts/DBus/BusCallScreen.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <QByteArray>
#include <QDBusConnection>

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
constexpr int kSignal = 4;

struct LibDBus {
  int (*messageType)(DBusMessage*) = nullptr;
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

// Whether the screen refuses anything: from when the program guards its
// first object (BusCallScreen::start()).
std::atomic<bool> screening{false};

// Answers a method call whose arguments are too large, or drops such a
// signal, in place of the handler behind the screen.
bool refusedAsTooLarge(DBusConnection* connection, DBusMessage* message) {
  const LibDBus& dbus = LibDBus::loaded();
  if (!dbus.found || !screening.load(std::memory_order_relaxed)) return false;
  const int type = dbus.messageType(message);
  if (type != kMethodCall && type != kSignal) return false;
  DBusMessageIter arguments;
  if (!dbus.firstArgument(message, &arguments)) return false;
  LeastArgumentSize size(dbus, BusCallGate::kMaxArgumentBytes);
  size.addAll(arguments);
  if (!size.passed()) return false;
  if (type == kMethodCall && !dbus.noReply(message)) {
    // Never destroyed: the bus's thread may screen a call while the process
    // ends.
    static const auto* const name = new QByteArray(ShortcutsBusNames::tooLargeError.toUtf8());
    static const auto* const text = new QByteArray(BusCallGate::tooLargeMessage().toUtf8());
    if (DBusMessage* reply = dbus.errorReply(message, name->constData(), text->constData())) {
      dbus.send(connection, reply, nullptr);
      dbus.unref(reply);
    }
  }
  return true;
}

// A handler of the toolkit's, added to a connection behind the screen.
struct Screened {
  DBusConnection* connection;
  DBusHandleMessageFunction handle;
  void* data;
  DBusFreeFunction freeData;
};

// The handlers behind the screen, so that a removal finds its own. Never
// destroyed: libdbus frees a connection's handlers whenever it lets the
// connection go.
struct ScreenedHandlers {
  std::mutex mutex;
  std::vector<Screened*> handlers;

  static ScreenedHandlers& shared() {
    static auto* const screened = new ScreenedHandlers;
    return *screened;
  }

  void add(Screened* screened) {
    std::lock_guard lock(mutex);
    handlers.push_back(screened);
  }
  // The one added last with that function and data, as libdbus removes.
  Screened* take(DBusConnection* connection, DBusHandleMessageFunction handle, void* data) {
    std::lock_guard lock(mutex);
    const auto found = std::find_if(handlers.rbegin(), handlers.rend(), [&](const Screened* one) {
      return one->connection == connection && one->handle == handle && one->data == data;
    });
    if (found == handlers.rend()) return nullptr;
    Screened* screened = *found;
    handlers.erase(std::next(found).base());
    return screened;
  }
  void forget(const Screened* screened) {
    std::lock_guard lock(mutex);
    handlers.erase(std::remove(handlers.begin(), handlers.end(), screened), handlers.end());
  }
};

DBusHandlerResult screen(DBusConnection* connection, DBusMessage* message, void* data) {
  if (refusedAsTooLarge(connection, message)) return handled;
  const auto* behind = static_cast<const Screened*>(data);
  return behind->handle(connection, message, behind->data);
}

void freeScreened(void* data) {
  auto* screened = static_cast<Screened*>(data);
  ScreenedHandlers::shared().forget(screened);
  if (screened->freeData) screened->freeData(screened->data);
  delete screened;
}

// The start of the library that holds `function`, or null.
const void* libraryOf(const void* function) {
  Dl_info library{};
  return ::dladdr(function, &library) != 0 ? library.dli_fbase : nullptr;
}

// Whether `handle` is a function of the toolkit's bus library.
bool isTheToolkits(DBusHandleMessageFunction handle) {
  static const void* const toolkit =
      libraryOf(reinterpret_cast<const void*>(&QDBusConnection::sessionBus));
  return toolkit != nullptr && libraryOf(reinterpret_cast<const void*>(handle)) == toolkit;
}

template <class Function>
Function libdbusOwn(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace orvane::screening

namespace orvane {

void BusCallScreen::start() { screening::screening.store(true, std::memory_order_relaxed); }

}  // namespace orvane

extern "C" __attribute__((visibility("default"))) orvane::screening::dbus_bool_t
dbus_connection_add_filter(orvane::screening::DBusConnection* connection,
                           orvane::screening::DBusHandleMessageFunction function, void* data,
                           orvane::screening::DBusFreeFunction freeData) {
  using namespace orvane::screening;
  static const auto added =
      libdbusOwn<decltype(&dbus_connection_add_filter)>("dbus_connection_add_filter");
  if (added == nullptr) return 0;
  if (!isTheToolkits(function)) return added(connection, function, data, freeData);
  auto* screened = new (std::nothrow) Screened{connection, function, data, freeData};
  if (screened == nullptr) return 0;  // libdbus's own answer when memory runs out
  ScreenedHandlers::shared().add(screened);
  if (!added(connection, &screen, screened, &freeScreened)) {
    ScreenedHandlers::shared().forget(screened);
    delete screened;
    return 0;
  }
  return 1;
}

extern "C" __attribute__((visibility("default"))) void dbus_connection_remove_filter(
    orvane::screening::DBusConnection* connection,
    orvane::screening::DBusHandleMessageFunction function, void* data) {
  using namespace orvane::screening;
  static const auto removed =
      libdbusOwn<decltype(&dbus_connection_remove_filter)>("dbus_connection_remove_filter");
  if (removed == nullptr) return;
  // libdbus frees the handler behind the screen (freeScreened).
  if (Screened* screened = ScreenedHandlers::shared().take(connection, function, data)) {
    removed(connection, &screen, screened);
  } else {
    removed(connection, function, data);
  }
}
