/*
 * Loads a client library by file name, resolves every entry point in FIB_ENTRY_POINTS and caches
 * the result for the process. Load is all or nothing: a library enters the cache only once its
 * table is complete, and any failure raises EFIBError.
 */
#include "fib/ClientLibrary.h"

#include <map>

#include "fib/FIBDatabase.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fib {

namespace {

#ifdef _WIN32
using Module = HMODULE;
Module OpenModule(const std::string& name, std::string& error) {
    Module m = LoadLibraryA(name.c_str());
    // Read at once, before another system call can replace the error code.
    if (!m) error = vcl::SysErrorMessage(GetLastError());
    return m;
}
void* Symbol(Module m, const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); }
void CloseModule(Module m) { FreeLibrary(m); }
#else
using Module = void*;
Module OpenModule(const std::string& name, std::string& error) {
    Module m = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) error = dlerror();
    return m;
}
void* Symbol(Module m, const char* name) { return dlsym(m, name); }
void CloseModule(Module m) { dlclose(m); }
#endif

// Libraries that have loaded; never unloaded.
std::map<std::string, std::shared_ptr<ClientLibrary>>& Loaded() {
    static std::map<std::string, std::shared_ptr<ClientLibrary>> loaded;
    return loaded;
}

}  // namespace

std::shared_ptr<ClientLibrary> ClientLibrary::Load(const std::string& fileName) {
    // The key is the name as given, so two spellings of one path are two entries.
    auto it = Loaded().find(fileName);
    if (it != Loaded().end()) return it->second;

    std::string error;
    Module module = OpenModule(fileName, error);
    if (!module) throw EFIBError("Cannot load the client library " + fileName + (error.empty() ? "" : ": " + error));

    ClientEntryPoints api;
    const char* missing = nullptr;
// Expands to one guarded lookup per name. The first absent name is kept for the message and later
// lookups are skipped; the cast takes its type from the table's member.
#define FIB_BIND(name)                                                         \
    if (!missing) {                                                            \
        api.name = reinterpret_cast<decltype(api.name)>(Symbol(module, #name)); \
        if (!api.name) missing = #name;                                        \
    }
    FIB_ENTRY_POINTS(FIB_BIND)
#undef FIB_BIND
    if (missing) {
        // Closed before raising, so a rejected library does not stay loaded through this call.
        CloseModule(module);
        throw EFIBError("The client library " + fileName + " has no entry point " + missing);
    }
    auto library = std::make_shared<ClientLibrary>(api);
    Loaded()[fileName] = library;
    return library;
}

}  // namespace fib
