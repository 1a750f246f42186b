// Where an installation puts its files and shortcuts, and the texts the install shows: plain
// text assembly, no file system.
#pragma once

#include <string>

// The files under the install root R = base folder + "\Tarmelo Zabaweko\Bazaro\". The base folder
// is taken as it is: one that already ends in a separator (a drive root) gives a doubled one.
struct InstallLayout {
    std::string root;            // R
    std::string launcherFolder;  // R + "rudedav-e\"
    std::string launcher;        // R + "rudedav-e\rudedav-e.exe"
    std::string marker;          // R + "rudedav-e\rudedav-e.x"
};
InstallLayout MakeInstallLayout(const std::string& baseFolder);

// The launcher on an update server: base URL (ending in "/g/") + "rudedav-e/rudedav-e.exe".
std::string RemoteLauncherUrl(const std::string& baseUrl);
// The launcher's name relative to a base URL: "rudedav-e/rudedav-e.exe".
std::string RemoteLauncherName();

// desktop + "\Tarmelo Zabaweko Bazaro.lnk"
std::string DesktopShortcutPath(const std::string& desktopFolder);
// programs + "\Tarmelo Zabaweko\Bazaro"
std::string StartMenuFolder(const std::string& programsFolder);
// menu folder + "\Tarmelo Zabaweko Bazaro.lnk"
std::string StartMenuShortcutPath(const std::string& menuFolder);
// menu folder + "\Uninstall.lnk"
std::string UninstallShortcutPath(const std::string& menuFolder);
// The uninstall shortcut's arguments, and its description: target + " /uninstall".
inline constexpr char kUninstallArguments[] = "/uninstall";
std::string UninstallDescription(const std::string& target);
// folder + "\x.tmp" (no second separator when the folder already ends in one): given to
// CreateFolderChain so that the folder itself is the deepest one created; no file is made.
std::string FolderChainProbe(const std::string& folder);

// The install-folder page's title for the build's language code; empty for a language without
// one (the template's title then stays).
std::string FolderPageTitle(const std::string& language);
inline constexpr char kFolderPageCaption[] = "Instalator Tarmelo Zabaweko";

// Messages of the install job and its page (Polish, code page 1250).
inline constexpr char kMsgCannotCreateFolder[] = "Nie mogę stworzyć folderu.";
inline constexpr char kMsgCannotCreateMarker[] = "Nie mogę utworzyć pliku.";
inline constexpr char kMsgNoDesktopShortcut[] = "Nie mogę utworzyć skrótu na pulpicie.";
inline constexpr char kMsgNoMenuShortcut[] = "Nie mogę utworzyć skrótu w menu.";
inline constexpr char kMsgChooseFolder[] = "Wybierz folder.";
inline constexpr char kMsgCancelQuestion[] = "Instalacja nie zakończona. Czy na pewno chcesz zakończyć aplikację?";
inline constexpr char kBrowseTitle[] = "Wybierz miejsce gdzie zostanie potem utworzony folder aplikacji.";

// "Nie mogę skopiować pliku:\n<installer>\ndo <launcher>\nerror:<code>", the code signed decimal.
std::string CopyFailureMessage(const std::string& installer, const std::string& launcher, int errorCode);
// "Nie mogę utworzyć skrótu w menu. \n<shortcut>\n<target>"
std::string UninstallShortcutFailureMessage(const std::string& shortcut, const std::string& target);
