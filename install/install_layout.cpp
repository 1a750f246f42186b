#include "install/install_layout.h"

#include "product/constants.h"

InstallLayout MakeInstallLayout(const std::string& baseFolder) {
    InstallLayout layout;
    layout.root = baseFolder + PRODUCT_SUBFOLDER + "\\";
    layout.launcherFolder = layout.root + GAME_SET_NAME + "\\";
    layout.launcher = layout.launcherFolder + GAME_SET_NAME + ".exe";
    layout.marker = layout.launcherFolder + PREINSTALL_MARKER;
    return layout;
}

std::string RemoteLauncherName() { return std::string(GAME_SET_NAME) + "/" + GAME_SET_NAME + ".exe"; }

std::string RemoteLauncherUrl(const std::string& baseUrl) { return baseUrl + RemoteLauncherName(); }

std::string DesktopShortcutPath(const std::string& desktopFolder) {
    return desktopFolder + "\\" + SHORTCUT_NAME + ".lnk";
}

std::string StartMenuFolder(const std::string& programsFolder) { return programsFolder + PRODUCT_SUBFOLDER; }

std::string StartMenuShortcutPath(const std::string& menuFolder) {
    return menuFolder + "\\" + SHORTCUT_NAME + ".lnk";
}

std::string UninstallShortcutPath(const std::string& menuFolder) { return menuFolder + "\\Uninstall.lnk"; }

std::string UninstallDescription(const std::string& target) { return target + " " + UNINSTALL_ARGUMENTS; }

// A folder text that already ends in a separator gets the name right after it: a doubled
// separator at the end would leave an empty last name for the chain walk to cut back over.
std::string FolderChainProbe(const std::string& folder) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "x.tmp" : "\\x.tmp");
}

std::string FolderPageTitle(const std::string& language) {
    if (language == "pl") return FOLDER_PAGE_CAPTION;
    if (language == "en") return "Arcade Tarmelo Install";
    return {};
}

std::string CopyFailureMessage(const std::string& installer, const std::string& launcher, int errorCode) {
    return "Nie mogę skopiować pliku:\n" + installer + "\ndo " + launcher + "\nerror:" + std::to_string(errorCode);
}

std::string UninstallShortcutFailureMessage(const std::string& shortcut, const std::string& target) {
    return std::string(MSG_NO_MENU_SHORTCUT) + " \n" + shortcut + "\n" + target;
}
