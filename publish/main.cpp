// publish: the command line around Publish().
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "publish/file_io.h"
#include "publish/progress.h"
#include "publish/publisher.h"
#include "publish/signing.h"

namespace {

// Printed to stdout by -h and --help. It states the options parsed in main and the exit statuses
// 0, 1 and 2 that main, KeyGen and SignManifest return.
constexpr char kHelp[] = R"(Usage: publish [options] <game-files-dir> <output-dir>
       publish keygen <private-key-file> <public-key-file>
       publish sign <private-key-file> <manifest-file>

Turns a folder of game files, laid out as they must stand on a player's disk below the
install folder, into the tree both update mirrors serve below their base URL (".../g/").
Point the mirrors' /g/ at <output-dir> (deploy/nginx/run-mirrors does).

Options:
  --manifest NAME       top manifest NAME.cfg (default: wejscie-g, the client's wejscie + -g)
  --pack DIR            deliver the game folder DIR as one archive DIR.pack, listed as
                        "file: N DIR.pack" then "unpack: DIR.pack". The client fetches it to
                        DIR.pack, unpacks it into the install folder (its entries are named
                        DIR/...) and deletes it. Repeatable; packs do not nest.
  --include DIR         list the files below DIR in their own manifest DIR.cfg, which the
                        manifest of the folder above names by "include common: DIR".
                        Repeatable; includes nest (at most 15 deep), a pack may lie inside one.
  --starter-version N   add the launcher's new-version line "file: N rudedav-e/rudedav-e.nv":
                        players whose launcher has another version fetch that file. It is
                        taken from the game folder when there, else written holding N.
                        Without this option the game folder must not hold that file.
  --starter NAME        the launcher's name (default: rudedav-e)
  --root-length N       characters of a player's install folder, for the 259-character path
                        checks (default 47: "C:\Program Files (x86)\Tarmelo Zabaweko\Bazaro\")
  --sign-key FILE       sign the publication with the private key FILE (publish keygen):
                        every "file:" and "include common:" line gets the comment
                        "# sha256=<hex> size=<n>" of the bytes a player ends up with (for an
                        include: of the included manifest), the top manifest begins with
                        "# publication <serial>" (and "# launcher <starter>/<starter>.exe
                        sha256=... size=..." when the launcher is among the game files), and
                        NAME.cfg.sig beside it holds the signature over its exact bytes.
                        Launchers built with the public key take nothing else.
  --launcher FILE       serve FILE (the players' starter.exe) as <starter>/<starter>.exe and
                        its .comp variant, for installers that cannot copy themselves; it gets
                        no "file:" line (a running launcher cannot be replaced)
  --rehash              read every game file again and rewrite every served file, instead of
                        trusting files whose size, times and inode are unchanged (a repair)
  --no-progress         no progress bar (it shows only when stderr is a terminal)
  -q, --quiet           print problems only
  -h, --help            this text

The output tree:
  NAME.cfg, DIR.cfg     the manifests, in code page 1250: "delete absolete:" lines first
                        (top manifest only), then "file:"/"unpack:" lines, then includes
  <game files>          under the names the client asks for: CP1250 bytes, as in the manifest
  X.exe.comp, X.pack.comp
                        the variant the client asks for first (lower-case .exe/.pack only):
                        gzip when that is smaller, else the same bytes as X (a hard link), so
                        the primary mirror never answers 404 and sends players to the other
  .publish-state        the publisher's memory (numbers, hashes, names gone); keep it with the
                        tree. The mirrors serve no dot-names.

Numbers: "file: N name" gets a new N exactly when the bytes a player ends up with change
(SHA-256); N is the publication serial, so a name that comes back after deletion gets a
number above any it had. A file starting with the gzip signature 1F 8B is served wrapped in
one more gzip layer, because the client gunzips every such download. Names that were
published and are gone get "delete absolete:" lines from then on.

Refused, with nothing written: names with blanks, "#", characters Windows forbids or CP1250
lacks, device names, parts starting or ending with ".", names that are one file on Windows,
paths over 259 characters on a player's disk, files of 4 GiB or more, unreadable files.

Every file is written in <output-dir>/.publish-staging and renamed into place; the manifests
come last, the files no manifest names any more are removed after them.

keygen makes a new ECDSA P-256 key pair: the private key as PEM (mode 0600), the public
key as 130 hex digits on one line, the value of the launcher's STARTER_UPDATE_PUBLIC_KEY.
Neither file may exist. Keep the private key off the mirrors and out of every repository.

sign writes <manifest-file>.sig for a manifest edited by hand after publishing; every "file:"
and "include common:" line in it must carry its digest comment for launchers to take it.

Exit status: 0 published, 1 refused or failed (the served tree as it was), 2 usage.
)";

// Every command-line mistake ends here: the message goes to stderr and the caller returns 2, the
// usage status.
int Usage(const std::string& message) {
    std::fprintf(stderr, "publish: %s\nTry 'publish --help'.\n", message.c_str());
    return 2;
}

// Only plain decimal digits are accepted. The first-character check refuses a sign or a blank that
// strtoull would skip or accept ("-1" would wrap to a huge value). end must reach the terminator,
// so "12x" fails, and ERANGE or a value over limit fails too. For --root-length, "260" parses but
// fails value <= 259.
bool ParseNumber(const char* text, unsigned long long limit, unsigned long long& value) {
    if (*text < '0' || *text > '9') return false;
    char* end;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && errno == 0 && value <= limit;
}

// argc must be exactly 4: the program, "keygen", the private-key path and the public-key path.
// GenerateKeyPair supplies its own failure text.
int KeyGen(int argc, char** argv) {
    if (argc != 4) return Usage("keygen needs the private-key file and the public-key file");
    std::string error;
    if (!GenerateKeyPair(argv[2], argv[3], error)) {
        std::fprintf(stderr, "publish: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The manifest's exact bytes as read are signed, so any later change to a byte no longer matches
// the signature. The key is loaded first, so a bad key fails before the manifest is read.
int SignManifest(int argc, char** argv) {
    if (argc != 4) return Usage("sign needs the private-key file and the manifest file");
    CSigningKey key;
    std::string error, text;
    PublicationSignature signature;
    if (!key.Load(argv[2], error)) {
        std::fprintf(stderr, "publish: %s\n", error.c_str());
        return 1;
    }
    const std::string manifest = argv[3];
    if (!ReadWholeFile(manifest, text)) {
        std::fprintf(stderr, "publish: %s: cannot be read\n", manifest.c_str());
        return 1;
    }
    // The signature goes to <manifest>.sig by way of <manifest>.sig.tmp, which is written, fsynced
    // and then renamed over the old file. A reader therefore finds either the previous complete
    // signature or the new one.
    const std::string sigPath = manifest + kSignatureSuffix, temp = sigPath + ".tmp";
    CFileSink sink;
    ::unlink(temp.c_str());  // left by a run that was killed
    // A failed Sign gives an empty text, which the condition below treats as a failure before any
    // file is created.
    const std::string sigText = key.Sign(text, signature) ? SignatureFileText(signature) : std::string();
    // The steps run in order and stop at the first false. A failing Sign leaves error empty, hence
    // the "cannot be written" fallback. The temporary file is removed whichever step failed.
    if (sigText.empty() || !sink.Create(temp, error) || !sink.Write(sigText.data(), sigText.size()) ||
        !sink.Close(true, error) || ::rename(temp.c_str(), sigPath.c_str()) != 0) {
        std::fprintf(stderr, "publish: %s: %s\n", sigPath.c_str(), error.empty() ? "cannot be written" : error.c_str());
        ::unlink(temp.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// keygen and sign are recognised only as the first argument. Anything else is the publish command,
// whose options may come in any order among the two folders.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "keygen") == 0) return KeyGen(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "sign") == 0) return SignManifest(argc, argv);
    PublishOptions options;
    bool quiet = false, progress = true;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i on, so the loop does not read
        // it again. Returns false when the option is the last argument. A value starting with "-"
        // is taken as it stands, so "--manifest -q" names a manifest "-q".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        unsigned long long number;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--manifest") {
            if (!value(options.manifest)) return Usage("--manifest needs a name");
        } else if (arg == "--pack") {
            if (!value(text)) return Usage("--pack needs a folder");
            options.packs.push_back(text);
        } else if (arg == "--include") {
            if (!value(text)) return Usage("--include needs a folder");
            options.includes.push_back(text);
        } else if (arg == "--starter-version") {
            // 4294967295 is the largest uint32_t, so the cast below loses nothing.
            if (!value(text) || !ParseNumber(text.c_str(), 0xFFFFFFFFull, number))
                return Usage("--starter-version needs a number from 0 to 4294967295");
            options.hasStarterVersion = true;
            options.starterVersion = static_cast<std::uint32_t>(number);
        } else if (arg == "--starter") {
            if (!value(options.starter)) return Usage("--starter needs a name");
        } else if (arg == "--root-length") {
            // The limit is kLongestClientPath, 259, so ParseNumber's range check makes "300" a
            // usage error.
            if (!value(text) || !ParseNumber(text.c_str(), kLongestClientPath, number))
                return Usage("--root-length needs a number from 0 to 259");
            options.rootLength = static_cast<std::size_t>(number);
        } else if (arg == "--launcher") {
            if (!value(options.launcherFile)) return Usage("--launcher needs the launcher's file");
        } else if (arg == "--sign-key") {
            if (!value(options.signKey)) return Usage("--sign-key needs the private-key file");
        } else if (arg == "--rehash") {
            options.rehash = true;
        } else if (arg == "--no-progress") {
            progress = false;
        } else if (arg == "-q" || arg == "--quiet") {
            quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            folders.push_back(arg);
        }
    }
    // Checked only after every option has been read. Exactly two folders are needed, the game
    // files first and then the output.
    if (folders.size() != 2) return Usage("give the game-files folder and the output folder");
    options.gameFolder = folders[0];
    options.outputFolder = folders[1];

    CProgressBar bar(stderr);
    // The bar is connected only when it is wanted and stderr is a terminal; otherwise
    // options.progress stays empty and Publish gets no callback. The lambda captures bar by
    // reference, which holds because bar outlives the Publish call.
    if (progress && isatty(STDERR_FILENO))
        options.progress = [&bar](std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone,
                                  std::size_t filesTotal) { bar.Update(bytesDone, bytesTotal, filesDone, filesTotal); };

    PublishSummary summary;
    std::vector<std::string> problems;
    const int result = Publish(options, summary, problems);
    // Called on every path after Publish, before any warning or problem is printed to the stderr
    // the bar uses.
    bar.Finish();
    // Warnings are printed whether the publication succeeded or not.
    for (const std::string& warning : summary.warnings) std::fprintf(stderr, "publish: warning: %s\n", warning.c_str());
    // A nonzero result from Publish becomes exit status 1, with each problem printed on its own
    // line.
    if (result != 0) {
        for (const std::string& problem : problems) std::fprintf(stderr, "publish: %s\n", problem.c_str());
        std::fprintf(stderr, "publish: nothing published; %s is as it was\n", options.outputFolder.c_str());
        return 1;
    }
    // --quiet suppresses only this summary; the warnings and problems above are printed
    // regardless.
    if (!quiet)
        std::printf(
            "publish: %zu files listed, %zu with a new number (serial %u); %zu written, %zu removed; "
            "%zu delete lines; %zu manifests rewritten\n",
            summary.units, summary.renumbered, summary.serial, summary.written, summary.removed, summary.deleteLines,
            summary.manifestsWritten);
    return 0;
}
