// One publication: the game-files folder becomes the tree both mirrors serve.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "publish/plan.h"

// Name of the publisher's state file and staging folder inside the output folder. Dot-names:
// game files never have them, and the mirrors refuse to serve them.
inline constexpr char kStateFileName[] = ".publish-state";
inline constexpr char kStagingFolderName[] = ".publish-staging";
inline constexpr char kLockFileName[] = ".publish-lock";

struct PublishOptions : PlanOptions {
    std::string gameFolder;
    std::string outputFolder;
    // Hash every game file again instead of trusting unchanged stamps, and rewrite every served
    // file whose bytes cannot be vouched for.
    bool rehash = false;
    // PEM private key to sign with (publish keygen). Set: every "file:" and "include common:" line
    // carries its digest comment, the top manifest begins with "# publication <serial>" (and names
    // the launcher's digest when the launcher is published), and <top>.cfg.sig holds the signature
    // over the top manifest's bytes. Empty: the output is that of an unsigned publication.
    std::string signKey;
    // The launcher (starter.exe as built for the players) to serve as <starter>/<starter>.exe and
    // its ".comp" variant, for installers that cannot copy themselves. It has no "file:" line (a
    // running launcher cannot be replaced); a signed top manifest names its digest instead.
    std::string launcherFile;
    // Called now and then while files are read: bytes and files done so far, and the totals.
    std::function<void(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone,
                       std::size_t filesTotal)>
        progress;
    // Stamps younger than this (against the run's start) are not trusted next time: a file written
    // again within the file system's clock step would keep its stamp.
    std::int64_t stampTrustMarginNs = 2'000'000'000;
};

struct PublishSummary {
    std::size_t units = 0;        // "file:" lines
    std::size_t renumbered = 0;   // of them with a new number
    std::size_t written = 0;      // files put on the mirrors (variants included)
    std::size_t removed = 0;      // files taken off the mirrors
    std::size_t deleteLines = 0;  // "delete absolete:" lines
    std::size_t manifestsWritten = 0;
    std::uint32_t serial = 0;
    std::vector<std::string> warnings;
};

// Publishes options.gameFolder into options.outputFolder. Returns 0 when the output is complete;
// 1 when the publication was refused or failed: problems then holds every reason as
// "<name>: <why>", and the mirrors' tree is as it was (no file changed, none half-written).
// Every file is written under a staging name and renamed into place, the manifests last.
int Publish(const PublishOptions& options, PublishSummary& summary, std::vector<std::string>& problems);
