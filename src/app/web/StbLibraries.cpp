// The stb functions the drawing uses (image files, the UI font and its atlas). Natively they come from
// Debian's libstb; the browser build compiles them here from the same package's headers.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
