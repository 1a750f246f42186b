// Build constants of the product: names of the game set, the client, the guards and the markers.
// Every other file takes these names from here.
#pragma once

#include "deployment.h"  // generated from the build's cache variables

#define STARTER_GAME_SET_NAME "rudedav-e"
#define STARTER_CLIENT_NAME "wejscie"
#define STARTER_LANGUAGE "pl"

inline constexpr char kGameSetName[] = STARTER_GAME_SET_NAME;
inline constexpr char kClientName[] = STARTER_CLIENT_NAME;
inline constexpr char kLanguageCode[] = STARTER_LANGUAGE;

inline constexpr char kStarterGuardName[] = "semafor_starter";
inline constexpr char kClientGuardName[] = "semafor_" STARTER_CLIENT_NAME;

// Appended to the Program Files folder by the "uninstall" switch.
inline constexpr char kUninstallerCopyName[] = "\\tarmelodeinstaler.exe";
inline constexpr char kStageTwoSwitch[] = "/uninstall2";

// Pre-install marker in the launcher's folder: its first line names the installer file.
inline constexpr char kPreinstallMarker[] = STARTER_GAME_SET_NAME ".x";
// Install-format version file beside the marker, and the version this release writes into it.
inline constexpr char kVersionFile[] = STARTER_GAME_SET_NAME ".ver";
inline constexpr char kInstallFormatVersion[] = "66";

// Suffix of the game set's top manifest: the client name + this + ".cfg" ("wejscie-g.cfg").
inline constexpr char kGameSetSuffix[] = "-g";

// Handed to the game client on every start.
inline constexpr char kClientArguments[] =
    "/starter:" STARTER_GAME_SET_NAME " /service_nln:TarmeloZabaweko#Bazaro /web:" STARTER_PORTAL_URL
    " /lang:" STARTER_LANGUAGE;

// Product folder below the Program Files (or chosen base) folder, and the Start-menu folder below
// the shell's programs folder.
inline constexpr char kProductSubfolder[] = "\\Tarmelo Zabaweko\\Bazaro";
inline constexpr char kProductFolder[] = "\\Tarmelo Zabaweko\\";
inline constexpr char kShortcutName[] = "Tarmelo Zabaweko Bazaro";
// Caption of the uninstall question and of every message box of the uninstall job.
inline constexpr char g_strUninstallCaption[] = "Deinstalator";
