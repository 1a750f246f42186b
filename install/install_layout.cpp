#include "install/install_layout.h"

#include "product/constants.h"

InstallLayout MakeInstallLayout(const std::string& baseFolder) {
    InstallLayout layout;
    layout.root = baseFolder + kProductSubfolder + "\\";
    layout.launcherFolder = layout.root + kGameSetName + "\\";
    layout.launcher = layout.launcherFolder + kGameSetName + ".exe";
    layout.marker = layout.launcherFolder + kPreinstallMarker;
    return layout;
}

std::string RemoteLauncherName() { return std::string(kGameSetName) + "/" + kGameSetName + ".exe"; }

std::string RemoteLauncherUrl(const std::string& baseUrl) { return baseUrl + RemoteLauncherName(); }

std::string DesktopShortcutPath(const std::string& desktopFolder) {
    return desktopFolder + "\\" + kShortcutName + ".lnk";
}

std::string StartMenuFolder(const std::string& programsFolder) { return programsFolder + kProductSubfolder; }

std::string StartMenuShortcutPath(const std::string& menuFolder) {
    return menuFolder + "\\" + kShortcutName + ".lnk";
}

std::string UninstallShortcutPath(const std::string& menuFolder) { return menuFolder + "\\Uninstall.lnk"; }

std::string UninstallDescription(const std::string& target) { return target + " " + kUninstallArguments; }

// A folder text that already ends in a separator gets the name right after it: a doubled
// separator at the end would leave an empty last name for the chain walk to cut back over.
std::string FolderChainProbe(const std::string& folder) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "x.tmp" : "\\x.tmp");
}

std::string FolderPageTitle(const std::string& language) {
    if (language == "pl") return kFolderPageCaption;
    if (language == "en") return "Arcade Tarmelo Install";
    return {};
}

std::string CopyFailureMessage(const std::string& installer, const std::string& launcher, int errorCode) {
    return "Nie mogę skopiować pliku:\n" + installer + "\ndo " + launcher + "\nerror:" + std::to_string(errorCode);
}

std::string UninstallShortcutFailureMessage(const std::string& shortcut, const std::string& target) {
    return std::string(kMsgNoMenuShortcut) + " \n" + shortcut + "\n" + target;
}
