/* FreeType where it cannot be had (the browser build): no library, no face.
 * The platform's font code then measures text with its estimated metrics. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

FT_Error FT_Init_FreeType(FT_Library* library) {
  if (library) *library = NULL;
  return FT_Err_Unimplemented_Feature;
}

FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face) {
  (void)library;
  (void)path;
  (void)index;
  if (face) *face = NULL;
  return FT_Err_Unimplemented_Feature;
}

FT_Error FT_Done_Face(FT_Face face) {
  (void)face;
  return FT_Err_Ok;
}

FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code) {
  (void)face;
  (void)code;
  return 0;
}

FT_Error FT_Get_Advance(FT_Face face, FT_UInt glyph, FT_Int32 flags, FT_Fixed* advance) {
  (void)face;
  (void)glyph;
  (void)flags;
  if (advance) *advance = 0;
  return FT_Err_Unimplemented_Feature;
}
