#include "uninstall/removal_rules.h"

#include "product/constants.h"

bool IsExecutableName(std::string_view name) {
    // Only the first occurrence counts, so a doubled extension ("a.exe.exe") is no program.
    const std::size_t found = name.find(".exe");
    return found != std::string_view::npos && found + 4 == name.size();
}

bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag) {
    constexpr std::uint32_t kReparsePoint = 0x400;          // FILE_ATTRIBUTE_REPARSE_POINT
    constexpr std::uint32_t kMountPointTag = 0xA0000003u;   // IO_REPARSE_TAG_MOUNT_POINT
    constexpr std::uint32_t kSymbolicLinkTag = 0xA000000Cu;  // IO_REPARSE_TAG_SYMLINK
    if (!(attributes & kReparsePoint)) return false;
    return reparseTag == kMountPointTag || reparseTag == kSymbolicLinkTag || reparseTag == 0;
}

std::string RemovalStatusText(std::string_view name) {
    std::string text = "Usuwanie ";
    text.append(name);
    text += "...";
    return text;
}

std::string BlockedRemovalMessage(std::string_view path, bool isFolder) {
    std::string text = isFolder ? "Nie można usunąć folderu:\n" : "Nie można usunąć pliku:\n";
    text.append(path);
    text += "\nUsuń przyczynę blokady i naciśnij OK aby spróbować jeszcze raz.";
    return text;
}

std::vector<std::string> DesktopLinkNames() {
    const std::string product = kUninstallProductName;
    return {product + ".lnk", product + " Mozaiko.lnk", product + " Kapelo.lnk", product + " Vortalo.lnk",
            // The desktop link our own install job makes; without it an uninstall would leave a
            // shortcut to a launcher that no longer exists.
            std::string(kShortcutName) + ".lnk"};
}

std::string ComposeUninstallBatch(std::string_view programFiles) {
    // kUninstallerCopyName starts with the separator.
    std::string copy(programFiles);
    copy += kUninstallerCopyName;
    std::string batch(programFiles);
    batch += kUninstallBatchName;

    // "/f" deletes a read-only copy too (a copy of a read-only launcher is read-only), which a
    // plain del refuses for ever.
    std::string text = ":label1\n";
    text += "\tdel /f \"" + copy + "\"\n";
    text += "\tif exist \"" + copy + "\" goto label1\n";
    text += "del /f \"" + batch + "\"\n";
    return text;
}
