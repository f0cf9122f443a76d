/*
 * Turns a plug-in file into a live Plugin. Load checks the file, opens it and looks up the factory
 * before it builds the object, so a Plugin holds both a handle and a factory. Instantiate calls
 * that factory, and the destructor closes the handle; each of them names the plug-in in a
 * ModuleScope first.
 */
#include "plugin/Plugin.h"

#include <dlfcn.h>

#include <cstring>

#include "base/HostError.h"
#include "plugin/PluginFile.h"
#include "run/ModuleCall.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr const char* kFactoryName = "instantiate_screen_saver";

image_id g_nextImage = 1;

HostError plugin_error(const fs::path& file, const std::string& cause) {
  return failure(file.string() + ": " + cause);
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const fs::path& file, const std::string& name) {
  check_plugin_file(file);
  // Drops any older error, so that the text read after a failed dlopen belongs to this call.
  dlerror();
  // A bare file name would send dlopen searching the library path.
  const fs::path openPath = file.has_parent_path() ? file : fs::path(".") / file;
  // The plug-in's own initialisers run in dlopen.
  ModuleScope scope(name);
  void* handle = call_module("dlopen", [&] { return dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL); });
  if (!handle) {
    const char* why = dlerror();
    throw plugin_error(file, std::string("cannot load: ") + (why ? why : "unknown error"));
  }
  dlerror();
  void* symbol = dlsym(handle, kFactoryName);
  if (!symbol) {
    dlclose(handle);
    throw plugin_error(file, std::string("has no ") + kFactoryName);
  }
  instantiate_screen_saver_func factory;
  static_assert(sizeof factory == sizeof symbol);
  // The bits are copied because C++ does not promise a cast from an object pointer to a function
  // pointer.
  std::memcpy(&factory, &symbol, sizeof factory);
  return std::unique_ptr<Plugin>(new Plugin(file, name, handle, factory, g_nextImage++));
}

Plugin::Plugin(fs::path file, std::string name, void* handle, instantiate_screen_saver_func factory,
               image_id image)
    : fFile(std::move(file)), fName(std::move(name)), fHandle(handle), fFactory(factory), fImage(image) {}

Plugin::~Plugin() {
  ModuleScope scope(fName);
  // dlclose can run the library's finalisers, which are plug-in code like the factory.
  ModuleCall mark("dlclose");
  dlclose(fHandle);
}

BScreenSaver* Plugin::Instantiate(BMessage* settings) const {
  ModuleScope scope(fName);
  BScreenSaver* saver = call_module(kFactoryName, [&] { return fFactory(settings, fImage); });
  if (!saver) throw plugin_error(fFile, std::string(kFactoryName) + " returned null");
  return saver;
}

}  // namespace umbra
