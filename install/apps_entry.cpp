#include "install/apps_entry.h"

#include <limits>

#include "install/install_layout.h"
#include "resources/product.h"
#include "starter_version.h"

namespace {

AppsEntryValue Text(const char* name, std::string text) {
    AppsEntryValue value;
    value.name = name;
    value.text = std::move(text);
    return value;
}

AppsEntryValue Number(const char* name, std::uint32_t number) {
    AppsEntryValue value;
    value.name = name;
    value.isNumber = true;
    value.number = number;
    return value;
}

std::uint32_t KilobytesRoundedUp(std::uint64_t bytes) {
    const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0);
    return kilobytes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                 : static_cast<std::uint32_t>(kilobytes);
}

}  // namespace

std::vector<AppsEntryValue> AppsEntryValues(const std::string& launcher, const std::string& root,
                                            std::uint64_t installedBytes) {
    std::string location = root;
    if (!location.empty() && (location.back() == '\\' || location.back() == '/')) location.pop_back();
    return {
        Text("DisplayName", STARTER_PRODUCT_NAME),
        Text("DisplayIcon", launcher),
        Text("UninstallString", "\"" + launcher + "\" " + kUninstallArguments),
        Text("InstallLocation", location),
        Text("Publisher", STARTER_PUBLISHER),
        Text("DisplayVersion", STARTER_VERSION_TEXT),
        Number("EstimatedSize", KilobytesRoundedUp(installedBytes)),
        // The installer has no change or repair mode: Windows then offers only "Uninstall".
        Number("NoModify", 1),
        Number("NoRepair", 1),
    };
}
