// A loaded module plug-in: the shared library and its factory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ScreenSaver.h"
#include "SupportDefs.h"

namespace umbra {

class Plugin {
 public:
  // Checks the file (plugin/PluginFile.h), loads it with RTLD_NOW |
  // RTLD_LOCAL and finds its factory. Throws a HostError (status 1) whose
  // one line names the file and the cause when the file is missing, is no
  // shared library for this machine, is a damaged one, or has no
  // instantiate_screen_saver.
  static std::unique_ptr<Plugin> Load(const std::filesystem::path& file, const std::string& name);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The module's name (the file's stem) and file.
  const std::string& name() const { return fName; }
  const std::filesystem::path& file() const { return fFile; }
  // The host's running number for this loaded plug-in, handed to the factory.
  image_id image() const { return fImage; }

  // Calls the factory; a null result is a HostError naming the file.
  // The caller owns the object and deletes it before the plug-in goes.
  BScreenSaver* Instantiate(BMessage* settings) const;

 private:
  Plugin(std::filesystem::path file, std::string name, void* handle,
         instantiate_screen_saver_func factory, image_id image);

  std::filesystem::path fFile;
  std::string fName;
  void* fHandle;
  instantiate_screen_saver_func fFactory;
  image_id fImage;
};

}  // namespace umbra
