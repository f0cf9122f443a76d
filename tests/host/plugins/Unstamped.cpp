// A plug-in as one built before plug-ins carried their interface version:
// its factory declared without the platform's header, so no note.
class BMessage;
class BScreenSaver;

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage*, int) {
  return nullptr;
}
