#include "EmbeddedAssets.h"

#include <cstring>

// Defined by the files that the build writes from resources/ (see resources/CMakeLists.txt).
#define TICKLANE_ASSET(symbol)           \
    namespace ticklane_assets            \
    {                                    \
    extern const unsigned char symbol[]; \
    extern const int symbol##_size;      \
    }

TICKLANE_ASSET (MainUI_xml)
TICKLANE_ASSET (help_htm)
TICKLANE_ASSET (LCD7segment_ttf)
TICKLANE_ASSET (logo_Zel_680x219_png)
TICKLANE_ASSET (icon_1024_png)

#undef TICKLANE_ASSET

namespace
{
struct Asset
{
    const char* name;
    const unsigned char* data;
    int size;
};

Asset findAsset (const char* name)
{
    using namespace ticklane_assets;

    switch (EmbeddedAssets::hashResourceName (name))
    {
        case EmbeddedAssets::hashResourceName ("MainUI_xml"): return { "MainUI_xml", MainUI_xml, MainUI_xml_size };
        case EmbeddedAssets::hashResourceName ("help_htm"): return { "help_htm", help_htm, help_htm_size };
        case EmbeddedAssets::hashResourceName ("LCD7segment_ttf"): return { "LCD7segment_ttf", LCD7segment_ttf, LCD7segment_ttf_size };
        case EmbeddedAssets::hashResourceName ("logo_Zel_680x219_png"): return { "logo_Zel_680x219_png", logo_Zel_680x219_png, logo_Zel_680x219_png_size };
        case EmbeddedAssets::hashResourceName ("icon_1024_png"): return { "icon_1024_png", icon_1024_png, icon_1024_png_size };
        default: return { nullptr, nullptr, 0 };
    }
}
} // namespace

const char* EmbeddedAssets::findResource (const char* resourceName, int& sizeInBytes)
{
    sizeInBytes = 0;

    if (resourceName == nullptr)
        return nullptr;

    const auto asset = findAsset (resourceName);

    // The hash narrows the search; the name decides, so a name that merely shares a hash with
    // an asset's finds nothing rather than the wrong file.
    if (asset.name == nullptr || std::strcmp (asset.name, resourceName) != 0)
        return nullptr;

    sizeInBytes = asset.size;
    return reinterpret_cast<const char*> (asset.data);
}
