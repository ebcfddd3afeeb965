/*
 * Turns the command line into one piece of work on an App and reports how it ended.
 * runCommandLine() first lets CLI11 fill an Options value and remember a single command without
 * running it, so help, version requests and most usage errors end before an App exists. It then
 * creates and starts the App, runs the command, prints the returned Outcome as plain text or JSON,
 * and shuts the App down. Commands signal failure by throwing, except for damaged files, which
 * come back as a normal Outcome with its flag set. Output that can no longer be written also stops
 * the work and counts as failure.
 */
#include "cli/commands.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "app/app.hpp"
#include "app/loopback_feed.hpp"
#include "cli/plain_text.hpp"
#include "cli/progress.hpp"
#include "core/build_settings.hpp"
#include "core/byte_size.hpp"
#include "core/text.hpp"
#include "platform/console.hpp"

namespace fs = std::filesystem;

namespace quorvalix::cli {

namespace {

// What one command found, for the plain output and for --json.
struct Outcome {
  Json result;           // the --json result
  std::string message;   // the plain output; may be empty
  bool damaged = false;  // the command ran, but what it found is a failure (damaged files)
};

// Everything the parser reads, shared by all commands. The command lambdas hold a reference to it
// and read it only after parsing has finished, so the order in which CLI11 fills the fields does
// not matter.
struct Options {
  // Set by `runner set`. Without it runner() only reads the stored choice and ignores runnerPath.
  bool runnerSet = false;
  std::string runnerPath;
  bool json = false;
  std::string installDir;
  std::string gameVersion;  // install --version: a release's tag; empty for the newest
  std::string moveTarget;
  bool yes = false;
  // KEY or KEY=VALUE exactly as typed; empty asks options() for the whole list.
  std::string option;
  bool reset = false;
  bool launcherNotes = false;
  int count = 0;                            // 0: every release
  // An optional rather than a plain number, because 0 is a real answer here: parseRate() gives 0
  // for "off", while no value means the option was not used.
  std::optional<std::int64_t> runLimit;     // --limit-rate, for this run only
  std::optional<std::int64_t> storedLimit;  // config limit-rate RATE
};

// A folder the player named, made absolute against the working folder as the shell read it.
std::string absoluteFolder(const std::string& folder) {
  // The clean-up is by text alone, so the folder need not exist yet. From /home/p, "../games/./q"
  // becomes "/home/games/q".
  return utf8FromPath(fs::absolute(pathFromUtf8(folder)).lexically_normal());
}

// For the plain output only; the JSON result keeps the empty string, so scripts can test for it.
std::string orUnknown(const std::string& text, const char* otherwise) {
  return text.empty() ? otherwise : text;
}

// The compatibility layer: the choice, then what was found on this machine.
Outcome runner(App& app, const Options& o) {
  // Setting and reading return the same kind of report, so the text below describes the state
  // after the change without a second call.
  const CompatibilityLayers layers =
      o.runnerSet ? app.SetCompatibilityLayer(o.runnerPath) : app.GetCompatibilityLayers();
  // The JSON still carries the whole report; only the text is cut short.
  if (!layers.needed) return Outcome{Json(layers), "this system starts the game itself"};
  std::string m = "compatibility layer: ";
  // An empty choice means automatic, and the text then also names what automatic comes to on this
  // machine, if anything.
  m += layers.choice.empty() ? "Automatic (" +
                                   (layers.automatic.empty() ? std::string("no Wine found")
                                                             : "Wine at " + layers.automatic) +
                                   ")"
                             : layers.choice;
  if (!layers.problem.empty()) m += "\n" + layers.problem;
  m += "\ndetected:";
  if (layers.detected.empty()) m += " none";
  for (const CompatibilityLayerOption& found : layers.detected) {
    // Pads the kind to eight columns and leaves at least one space: "Wine" gets 4 spaces, a kind
    // of 7 letters gets 1. The cap at 7 also keeps the unsigned subtraction from wrapping for
    // longer kinds.
    m += "\n  " + found.kind + std::string(8 - std::min<std::size_t>(found.kind.size(), 7), ' ') +
         found.name + "  " + found.path;
  }
  return Outcome{Json(layers), m};
}

// Having nothing to remove is a success, not an error, so repeating the command still exits with
// 0; scripts can tell the cases apart by wasInstalled.
Outcome uninstalled(const UninstallReport& report, const std::string& installDir) {
  const Json result{{"wasInstalled", report.wasInstalled}, {"keptFiles", report.keptFiles}};
  if (!report.wasInstalled) {
    return Outcome{result, "nothing was installed in " + installDir + ", nothing was removed"};
  }
  // No kept files adds nothing to the sentence; one and several differ only in their grammar.
  std::string message = "the game was uninstalled";
  if (report.keptFiles == 1) message += "; 1 file it did not install was kept";
  if (report.keptFiles > 1) {
    message += "; " + std::to_string(report.keptFiles) + " files it did not install were kept";
  }
  return Outcome{result, message};
}

// The stored download speed limit, after setting it when a rate was given.
Outcome limitRate(App& app, const Options& o) {
  // The limit is read back after it is set, so the answer shows what the App now holds instead of
  // echoing the argument.
  if (o.storedLimit) app.SetDownloadSpeedLimit(*o.storedLimit);
  const std::int64_t limit = app.GetDownloadSpeedLimit();
  return {Json{{"downloadSpeedLimit", limit}}, "download speed limit: " + rateLimitText(limit)};
}

// Local facts are gathered first, since they are wanted even when the feed does not answer. The
// two feed questions have separate try blocks, so a failure of one leaves the other's answer in
// the result. Keys that could not be filled are simply absent, and the command still succeeds.
Outcome status(App& app) {
  Json result = Json::object();
  result["installDir"] = app.GetInstallDir();
  result["gameVersion"] = app.GetGameVersion();
  result["gameRunning"] = app.IsGameRunning();
  result["launcherVersion"] = app.GetLauncherVersion();
  std::string feedError;
  try {
    const GameVersionCheck game = app.GetGameVersionCheck();
    result["latestGameVersion"] = game.LatestVersion;
    result["gameUpdateAvailable"] = game.UpdateAvailable;
    // What GetGameDownloadSize answers, from the same check.
    const GameDownloadSize size = gameDownloadSize(game);
    result["downloadBytes"] = size.downloadBytes;
    result["neededBytes"] = size.neededBytes;
  } catch (const std::exception& e) {
    // Kept for the report instead of rethrown: being offline is one of the things this command is
    // asked to show.
    feedError = e.what();
  }
  try {
    const LauncherVersionCheck launcher = app.GetLauncherVersionCheck();
    result["latestLauncherVersion"] = launcher.LatestVersion;
    result["launcherUpdateAvailable"] = launcher.UpdateAvailable;
  } catch (const std::exception& e) {
    // The first failure wins; a second one does not replace its text.
    if (feedError.empty()) feedError = e.what();
  }
  result["feedOnline"] = feedError.empty();
  if (!feedError.empty()) result["feedError"] = feedError;

  // The plain text is built from the JSON result, so the two forms cannot disagree. A missing key
  // reads as an empty string, which orUnknown() then replaces.
  auto text = [&](const char* name) {
    return result.contains(name) ? result[name].get<std::string>() : std::string();
  };
  // Three answers, not two: a key left out by a failed feed check must not be shown as "no".
  auto yesNo = [&](const char* name) -> std::string {
    if (!result.contains(name)) return "unknown";
    return result[name].get<bool>() ? "yes" : "no";
  };
  std::string m;
  m += "install folder:     " + text("installDir") + "\n";
  m += "installed game:     " + orUnknown(text("gameVersion"), "not installed") + "\n";
  m += "newest game:        " + orUnknown(text("latestGameVersion"), "unknown") + "\n";
  m += "game update:        " + yesNo("gameUpdateAvailable") + "\n";
  // The default of -1 treats a missing key like a size the check reports as negative. neededBytes
  // is stored right after downloadBytes, so it can be read without a test once the size is 0 or
  // more.
  const std::int64_t downloadBytes = result.value("downloadBytes", std::int64_t{-1});
  m += "download size:      " +
       (downloadBytes < 0
            ? std::string("unknown")
            : byteSizeText(static_cast<double>(downloadBytes)) + ", about " +
                  byteSizeText(static_cast<double>(result["neededBytes"].get<std::int64_t>())) +
                  " of disk space needed") +
       "\n";
  m += "game running:       " + yesNo("gameRunning") + "\n";
  m += "launcher:           " + text("launcherVersion") + "\n";
  m += "newest launcher:    " + orUnknown(text("latestLauncherVersion"), "unknown") + "\n";
  // Only this text is escaped and shortened; feedError in the JSON result holds the full message.
  m += "feed:               " +
       (feedError.empty() ? std::string("online")
                          : "offline (" + terminalText(feedError, kShownErrorBytes) + ")");
  // The result is moved out last, because the helpers above read it by reference while the text is
  // being built.
  return {std::move(result), std::move(m)};
}

// The size of the archive of the release tagged `tag`; -1 when unknown.
std::int64_t archiveSizeOf(const std::vector<Release>& releases, const std::string& tag) {
  // Both lookups may give null: no release with that tag, or a release without a game archive.
  // Either way the size is just unknown, which is no reason to fail here.
  const Release* release = releaseTagged(releases, tag);
  const ReleaseAsset* archive = release ? gameArchiveOf(*release) : nullptr;
  return archive ? archive->Size : -1;
}

// Installs the newest game, or the release tagged `tag`, as the Home page's install run (or the
// changelog's) does after any move: the archive's size is read first for the transfer rate.
Outcome install(App& app, ConsoleContext& console, const std::string& tag = {}) {
  try {
    console.expectDownloadOf(tag.empty() ? app.GetGameVersionCheck().DownloadSize
                                         : archiveSizeOf(app.GetGameReleases(), tag));
  } catch (const std::exception&) {
    // The install reports the feed's failure itself.
  }
  // An empty tag means the newest release. Failures of this call are not caught here, so they
  // reach runCommandLine(), unlike those of the size lookup above.
  if (tag.empty()) {
    app.DownloadGame();
  } else {
    app.DownloadGameVersion(tag);
  }
  console.finishLine();
  // Asked after the install, so the report names the version now present, which for the newest
  // game was not known from the arguments.
  const std::string version = app.GetGameVersion();
  const std::string folder = app.GetInstallDir();
  return {Json{{"gameVersion", version}, {"installDir", folder}},
          "installed the game " + version + " in " + folder};
}

// Moves before installing, so that the new files are written to the requested folder. An empty
// `dir` leaves the install folder as it is.
Outcome installInto(App& app, ConsoleContext& console, const std::string& dir,
                    const std::string& tag) {
  if (!dir.empty()) {
    const std::string target = absoluteFolder(dir);
    // Compared as normalised paths, so another spelling of the current folder, such as one with
    // "/./" in it, starts no move.
    if (pathFromUtf8(target) != pathFromUtf8(app.GetInstallDir()).lexically_normal()) {
      app.MoveInstallDir(target);
      console.finishLine();
    }
  }
  return install(app, console, tag);
}

// Uses the same install step as `install`, but only when the check offers something newer. The
// JSON result has `updated` in both cases, so scripts need not compare versions.
Outcome update(App& app, ConsoleContext& console) {
  const GameVersionCheck check = app.GetGameVersionCheck();
  if (!check.UpdateAvailable) {
    return {Json{{"gameVersion", check.CurrentVersion}, {"updated", false}},
            "the game is up to date (" + check.CurrentVersion + ")"};
  }
  Outcome done = install(app, console);
  done.result["updated"] = true;
  return done;
}

// Unlike installInto(), this always asks the App to move, even to the current folder. The reported
// folder is read back from the App, not taken from the argument.
Outcome move(App& app, ConsoleContext& console, const std::string& dir) {
  const std::string target = absoluteFolder(dir);
  app.MoveInstallDir(target);
  console.finishLine();
  return {Json{{"installDir", app.GetInstallDir()}}, "the game is now in " + app.GetInstallDir()};
}

// Asks on the terminal; anything but "y" or "yes" is a no.
bool confirmed(const std::string& question) {
  // The question holds a folder name, so it is escaped before printing. The flush makes the prompt
  // visible before the read blocks.
  std::cout << terminalText(question) << " [y/N] " << std::flush;
  std::string answer;
  // End of input counts as a refusal, so a closed terminal cannot confirm anything.
  if (!std::getline(std::cin, answer)) return false;
  answer = std::string(trimSpace(answer));
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// Four uses in order: --reset, no argument (list all), KEY=VALUE (set) and KEY (show). The parser
// refuses --reset together with an argument, so the first test never hides a requested change.
Outcome options(App& app, const Options& o) {
  auto listed = [](const GameOpts& opts) {
    std::string m;
    for (const auto& [key, value] : opts) m += (m.empty() ? "" : "\n") + key + "=" + value;
    return m;
  };
  if (o.reset) {
    const GameOpts opts = app.ResetGameOptsDefaults();
    return {Json(opts), listed(opts)};
  }
  if (o.option.empty()) {
    const GameOpts opts = app.GetGameOpts();
    return {Json(opts), listed(opts)};
  }
  // Splits at the first equals sign, so a value may contain more of them: "a=b=c" sets "a" to
  // "b=c", and "a=" sets "a" to an empty value.
  if (const auto equals = o.option.find('='); equals != std::string::npos) {
    const std::string key = o.option.substr(0, equals);
    const std::string value = o.option.substr(equals + 1);
    app.SetGameOpt(key, value);
    return {Json{{key, value}}, key + "=" + value};
  }
  const GameOpts opts = app.GetGameOpts();
  const auto found = opts.find(o.option);
  // An unknown name is an error with status 1, so a script does not take it for an option with an
  // empty value.
  if (found == opts.end()) throw std::runtime_error("no game option named " + o.option);
  return {Json{{found->first, found->second}}, found->second};
}

// The calendar day as YYYY-MM-DD in the time's own offset, or an empty string for an unset time.
// The offset is added before rounding down to days: 23:30 UTC with an offset of 7200 seconds falls
// on the next day.
std::string dayOf(const PointInTime& time) {
  if (time == PointInTime{}) return "";
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(
      time.seconds + std::chrono::seconds(time.offsetSeconds))};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The count is applied to the list before either output is built, so -n shortens the JSON as well.
// The JSON keeps the notes as Markdown, and only the plain text is converted.
Outcome changelog(App& app, const Options& o) {
  std::vector<Release> releases =
      o.launcherNotes ? app.GetLauncherReleases() : app.GetGameReleases();
  // A count of 0 keeps everything, and the size test keeps resize() from padding a short list with
  // empty releases.
  if (o.count > 0 && releases.size() > static_cast<std::size_t>(o.count)) releases.resize(o.count);
  std::string m;
  for (const Release& r : releases) {
    if (!m.empty()) m += "\n\n";
    m += r.Name.empty() ? r.TagName : r.Name;
    const std::string day = dayOf(r.PublishedAt);
    m += "\n" + r.TagName + (day.empty() ? "" : ", " + day) + "\n";
    std::string notes = plainTextOfMarkdown(r.Body);
    while (!notes.empty() && notes.back() == '\n') notes.pop_back();
    if (!notes.empty()) m += "\n" + notes;
  }
  if (releases.empty()) m = "no releases";
  return {Json(releases), std::move(m)};
}

// What a check or repair found, in the words of the window's Settings row. Damaged files left after
// a verify or a repair fail the command, so a script can tell.
Outcome filesReport(const GameFilesReport& report, ConsoleContext& console) {
  console.finishLine();
  Outcome out{Json(report), ""};
  // Without a record nothing could be compared, so this is not reported as damage and the command
  // exits with 0.
  if (!report.hasManifest) {
    out.message = "No record of the installed files: repairing reinstalls this version.";
    return out;
  }
  // Missing and changed files both count: 2 missing and 1 changed give "3 files are damaged:",
  // followed by one line for each.
  const std::size_t damaged = report.missing.size() + report.changed.size();
  if (damaged == 0) {
    out.message = report.checked == 1
                      ? "The 1 file is intact."
                      : "All " + std::to_string(report.checked) + " files are intact.";
    return out;
  }
  out.damaged = true;
  out.message =
      std::to_string(damaged) + (damaged == 1 ? " file is damaged:" : " files are damaged:");
  for (const std::string& file : report.missing) out.message += "\n  missing: " + file;
  for (const std::string& file : report.changed) out.message += "\n  changed: " + file;
  return out;
}

// The number given to -n: a whole number of at least 1; one too large for an int asks for every
// release, as it would anyway.
int releaseCount(const std::string& text) {
  // Only digits pass, which rules out signs, spaces and fractions before stoi() could accept part
  // of the text. The next test refuses "0" and "000", while "007" gives 7.
  const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!whole || text.find_first_not_of('0') == std::string::npos) {
    throw CLI::ValidationError(std::string(kReleaseCountRefused));
  }
  try {
    return std::stoi(text);
  } catch (const std::out_of_range&) {
    return INT_MAX;
  }
}

// CLI11 says "A subcommand is required" or "The following argument was not expected" for a word
// that names no command; the word is named instead, with the commands there are. Empty when the
// command was known, for CLI11's own text.
std::string commandRefusal(CLI::App& cli, int argc, char** argv) {
  // Collected during the same pass that looks for the word, since both refusals below list the
  // commands.
  std::string commands;
  bool known = false;
  // The program's own options are flags, so the first word that is no option is the command.
  std::string_view word;
  for (int i = 1; i < argc && word.empty(); ++i) {
    if (!std::string_view(argv[i]).starts_with('-')) word = argv[i];
  }
  // The filter that accepts everything makes CLI11 return all declared subcommands; without a
  // filter it returns just those found on the command line.
  for (const CLI::App* sub : cli.get_subcommands([](const CLI::App*) { return true; })) {
    commands += (commands.empty() ? "" : ", ") + sub->get_name();
    known = known || sub->get_name() == word;
  }
  // The command itself was right, so the mistake is in its options or arguments, which CLI11
  // describes better.
  if (known) return "";
  if (word.empty()) return "a command is needed; the commands are: " + commands;
  return "unknown command \"" + terminalText(word) + "\"; the commands are: " + commands;
}

// CLI11's check of a rate option: a usage error with parseRate's text.
std::int64_t rateOption(const std::string& text) {
  try {
    // The exception is translated because CLI11 calls this while parsing: a ValidationError is a
    // ParseError, so runCommandLine() catches it there and exits with the usage status.
    return parseRate(text);
  } catch (const std::invalid_argument& e) {
    throw CLI::ValidationError(e.what());
  }
}

}  // namespace

// Reads a rate as whole bytes per second, with 0 for no limit, and throws std::invalid_argument
// for anything malformed or out of range. Suffixes are decimal, so 1K is 1000 and not 1024.
std::int64_t parseRate(std::string_view text) {
  const std::string shown = terminalText(text);
  if (text == "off") return 0;
  // Splits at the first character that is neither digit nor point: "1.5M" gives "1.5" and "M".
  // With no such character the position is npos, so the whole text is the number and the suffix is
  // empty.
  const std::size_t digits = text.find_first_not_of("0123456789.");
  const std::string_view number = text.substr(0, digits);
  const std::string_view suffix = digits == std::string_view::npos ? "" : text.substr(digits);
  // Stays 0 for a suffix not listed below, which the check for a well-formed rate then refuses.
  double scale = 0;
  if (suffix.empty())
    scale = 1;
  else if (suffix == "k" || suffix == "K")
    scale = 1e3;
  else if (suffix == "m" || suffix == "M")
    scale = 1e6;
  else if (suffix == "g" || suffix == "G")
    scale = 1e9;
  const bool wellFormed =
      !number.empty() && number != "." && number.find('.') == number.rfind('.') && scale > 0;
  if (!wellFormed) {
    throw std::invalid_argument(
        "not a rate: \"" + shown +
        "\"; give bytes per second, with K for thousands (500K), M for millions (1.5M, MB/s as "
        "the launcher's window shows it) or G, or off for no limit");
  }
  // Read the same whatever the locale; digits past a double's range are beyond any limit anyway.
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) {
    // Infinity is larger than the upper limit, so such a number gets the "out of range" message
    // and not "not a rate".
    value = HUGE_VAL;
  }
  // Rounded after scaling, so decimal fractions give whole bytes: 1.5 times 1,000,000 is 1500000.
  const double bytes = std::round(value * scale);
  // Must come before the range test, as zero lies below the smallest limit. It lets "0" and "0K"
  // mean the same as "off".
  if (value == 0) return 0;
  // Compared as a double: a rate beyond any limit must not overflow the conversion.
  if (bytes < static_cast<double>(kMinDownloadSpeedLimit) ||
      bytes > static_cast<double>(kMaxDownloadSpeedLimit)) {
    throw std::invalid_argument("\"" + shown +
                                "\" is out of range: a download speed limit is off (0) or from "
                                "10K to 10G (0.01 MB/s to 10000 MB/s)");
  }
  return static_cast<std::int64_t>(bytes);
}

// The counterpart of parseRate() for display; 0 and anything below it read as "off".
std::string rateLimitText(std::int64_t bytesPerSecond) {
  return bytesPerSecond <= 0 ? "off" : byteSizeText(static_cast<double>(bytesPerSecond)) + "/s";
}

// Returns the exit status and does not let a command's std::exception escape. Parsing comes first
// and the work second, so a refused command line never starts the App.
int runCommandLine(int argc, char** argv, const std::string& launcherVersion) {
  CLI::App cli{
      "Installs, updates, starts and stops the game Quorvalix, as the Quorvalix Launcher's "
      "window does.",
      "quorvalix"};
  cli.set_version_flag("--version", "quorvalix " + launcherVersion);
  cli.require_subcommand(1, 1);
  // Set before the commands are added, because CLI11 passes this setting on to a subcommand when
  // it is created.
  cli.fallthrough();  // --json may come after the command too
  Options o;
  cli.add_flag("--json", o.json,
               "Write one JSON object per event ({\"name\", \"data\"}, as the window's page gets "
               "them) and one for the result ({\"ok\", \"result\"} or {\"ok\", \"error\"})");
  cli.footer(
      "Exit status: 0 on success, 1 on failure (the reason on standard error; also when standard "
      "output cannot be written, which stops the work), 2 for a usage error. Ctrl-C stops the "
      "running work cleanly. Plain output shows control characters other than line feed and tab as "
      "escapes, such as \\x1b. Run quorvalix COMMAND --help for a command's options.");

  using Command = std::function<Outcome(App&, ConsoleContext&)>;
  Command command;
  auto add = [&](const char* name, const char* description, Command run) {
    CLI::App* sub = cli.add_subcommand(name, description);
    // Parsing only stores the function. It runs further down, once the options are complete and
    // the App has started.
    sub->callback([&command, run = std::move(run)] { command = run; });
    return sub;
  };
  add("status",
      "Show the install folder, the installed and newest game versions, the newest game's download "
      "size and about the disk space it needs, whether the game runs, the launcher's and the "
      "newest launcher's versions, and whether the release feed answers",
      [](App& app, ConsoleContext&) { return status(app); });
  // The same option on every command that downloads.
  const auto addLimitRate = [&o](CLI::App* sub) {
    sub->add_option_function<std::string>(
           "--limit-rate", [&o](const std::string& rate) { o.runLimit = rateOption(rate); },
           "Download at most RATE bytes per second for this run, whatever Settings say: 500K, "
           "1.5M (MB/s, 1,000,000 bytes per second), 2G, or off")
        ->type_name("RATE");
  };
  CLI::App* installing = add(
      "install",
      "Install the newest game (again), or the release TAG, into DIR when given (the game moves "
      "there first); the saves are kept",
      [&o](App& app, ConsoleContext& c) {
        return installInto(app, c, o.installDir, o.gameVersion);
      });
  installing->add_option("--dir", o.installDir, "Install folder to use")->type_name("DIR");
  installing
      ->add_option("--version", o.gameVersion,
                   "Install this game release, older or newer, instead of the newest (its tag, "
                   "with or without the leading v); update then offers the newest again")
      ->type_name("TAG");
  addLimitRate(installing);
  addLimitRate(add("update", "Install the newest game when it is newer than the installed one",
                   [](App& app, ConsoleContext& c) { return update(app, c); }));
  add("launch", "Start the game", [](App& app, ConsoleContext&) {
    app.LaunchGame();
    // A null result: these commands have nothing to report beyond having worked, and the JSON line
    // still has its "result" key.
    return Outcome{Json(), "the game started"};
  });
  add("stop", "Stop every running game", [](App& app, ConsoleContext&) {
    app.StopGame();
    return Outcome{Json(), "the game was stopped"};
  });
  add("move", "Move the installed game to DIR",
      [&o](App& app, ConsoleContext& c) { return move(app, c, o.moveTarget); })
      ->add_option("DIR", o.moveTarget, "The new install folder")
      ->required();
  CLI::App* uninstall =
      add("uninstall", "Uninstall the game, keeping the saves; asks first on a terminal",
          [&o](App& app, ConsoleContext&) {
            // Without --yes the answer must come from a person, so piped or redirected input is
            // refused as a usage error instead of being read. A "no" at the prompt is an ordinary
            // failure with status 1.
            if (!o.yes) {
              if (!platform::isTerminal(platform::StandardStream::input)) {
                throw CLI::ValidationError(std::string(kUninstallNeedsYes));
              }
              if (!confirmed("Uninstall the game from " + app.GetInstallDir() +
                             "? The saves are kept.")) {
                throw std::runtime_error("uninstall cancelled");
              }
            }
            return uninstalled(app.uninstall(), app.GetInstallDir());
          });
  uninstall->add_flag("--yes,-y", o.yes, "Do not ask for confirmation");
  CLI::App* opts =
      add("options", "Show the game's options, one option's value (KEY), or set one (KEY=VALUE)",
          [&o](App& app, ConsoleContext&) { return options(app, o); });
  CLI::Option* option = opts->add_option("KEY[=VALUE]", o.option, "Option to show or set");
  // The exclusion makes "--reset" with a KEY a usage error, so options() need not decide which of
  // them was meant.
  opts->add_flag("--reset", o.reset, "Put every option back to its default")->excludes(option);
  CLI::App* notes = add("changelog", "Show the game's release notes, newest first",
                        [&o](App& app, ConsoleContext&) { return changelog(app, o); });
  notes->add_flag("--launcher", o.launcherNotes, "The launcher's release notes instead");
  notes
      ->add_option_function<std::string>(
          "-n", [&o](const std::string& n) { o.count = releaseCount(n); },
          "Only the N newest releases")
      ->type_name("N");
  add("verify",
      "Check every installed game file against the record made at install (saves and added files "
      "are left alone); exits with 1 when files are damaged",
      [](App& app, ConsoleContext& c) { return filesReport(app.VerifyGameFiles(), c); });
  addLimitRate(
      add("repair",
          "Write again only the damaged game files, from the archive of the installed "
          "version, and check again; without a record, reinstall that version",
          [](App& app, ConsoleContext& c) { return filesReport(app.RepairGameFiles(), c); }));
  // The work hangs on `config` itself while `limit-rate` only fills storedLimit. Left without
  // RATE, that stays empty and limitRate() just shows the limit.
  CLI::App* config = add("config", "Show or change the launcher's own settings",
                         [&o](App& app, ConsoleContext&) { return limitRate(app, o); });
  config->require_subcommand(1, 1);
  CLI::App* limit = config->add_subcommand(
      "limit-rate",
      "Show the download speed limit of the game downloads, repairs and launcher updates, or set "
      "it (RATE as for --limit-rate; off for none), as Settings do");
  limit
      ->add_option_function<std::string>(
          "RATE", [&o](const std::string& rate) { o.storedLimit = rateOption(rate); },
          "The new limit: 500K, 1.5M, 2G, or off")
      ->type_name("RATE|off");

  CLI::App* layer =
      add("runner",
          "Show the compatibility layer that starts the Windows game (Wine, Proton or umu-run) and "
          "the ones found on this machine",
          [&o](App& app, ConsoleContext&) { return runner(app, o); });
  CLI::App* choose = layer->add_subcommand(
      "set",
      "Choose the layer: a Wine executable, a Proton folder, a Wine build's folder, "
      "umu-run, or auto for the Wine on the search path");
  choose->add_option("PATH", o.runnerPath, "Full path of the layer, or auto")->required();
  // Only sets a flag. The callback of `runner` still chooses the command, and that reads the flag
  // after parsing, so it does not matter which of the two callbacks runs first.
  choose->callback([&o] { o.runnerSet = true; });

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help and --version by throwing, with exit code 0; those must not be
    // mistaken for an unknown command.
    if (e.get_exit_code() != 0) {
      if (const std::string refusal = commandRefusal(cli, argc, argv); !refusal.empty()) {
        std::cerr << refusal << "\nRun with --help for more information." << std::endl;
        return kUsageError;
      }
    }
    const int code = cli.exit(e);  // prints the help, the version or the usage error
    // CLI11 has its own codes for different mistakes; they are folded into the single usage status
    // the help text promises.
    return code == 0 ? kSucceeded : kUsageError;
  }

  // --json wins over everything. Otherwise a terminal and a pipe or file get different plain
  // output modes.
  const OutputMode mode = o.json ? OutputMode::json
                          : platform::isTerminal(platform::StandardStream::output)
                              ? OutputMode::terminal
                              : OutputMode::lines;
  // Declared before the App, so it is destroyed after it; the App is given a reference to it at
  // startup.
  ConsoleContext console(std::cout, mode);
  App app(launcherVersion, feedSettingsForRun(QUORVALIX_TEST_HOOKS != 0));
  app.startup(console);
  // Applied after startup and before the command, so the command's downloads begin under this
  // limit. The test is for presence, not for a nonzero value, so "--limit-rate off" takes effect
  // too.
  if (o.runLimit) app.limitDownloadsForThisRun(*o.runLimit);
  // Nobody sees the work once its output is lost (`quorvalix install | head -1`): it stops as for
  // Ctrl-C.
  console.onWriteFailure([&app] { app.requestStop(); });
  int exitStatus = kSucceeded;
  {
    // Ctrl-C stops the work as closing the window does: downloads abort, temporary files go.
    const platform::InterruptWatch interrupts([&app] { app.requestStop(); });
    try {
      const Outcome done = command(app, console);
      console.finishLine();
      if (o.json) {
        // For damaged files "ok" is false but the result is still given, so a script can read
        // which files they are.
        std::cout << Json{{"ok", !done.damaged}, {"result", done.result}}.dump() << std::endl;
      } else if (!done.message.empty()) {
        (done.damaged ? std::cerr : std::cout) << terminalText(done.message) << std::endl;
      }
      if (done.damaged) exitStatus = kFailed;
      // Checked after the result was written and flushed by std::endl, so output that fails only
      // at this last step also turns success into failure.
      if (console.writeFailed() || !std::cout) {
        std::cerr << kOutputLost << std::endl;
        exitStatus = kFailed;
      }
    } catch (const CLI::ValidationError& e) {
      // This handler has to stand before the one for std::exception, from which ValidationError
      // derives. It serves commands that refuse only once they run, such as uninstall without
      // --yes when input is not a terminal.
      console.finishLine();
      std::cerr << terminalText(e.what()) << std::endl;
      exitStatus = kUsageError;
    } catch (const std::exception& e) {
      console.finishLine();
      // Read before the JSON error is written, so a failure of that write does not replace the
      // real reason on standard error.
      const bool outputLost = console.writeFailed() || !std::cout;
      if (o.json) std::cout << Json{{"ok", false}, {"error", e.what()}}.dump() << std::endl;
      // Once the output is lost, the back end's error is only the stop that this caused. The
      // error may hold a server's page: escaped and cut, even beside --json.
      std::cerr << (outputLost ? std::string(kOutputLost) + "; the work was stopped"
                               : terminalText(e.what(), kShownErrorBytes))
                << std::endl;
      exitStatus = kFailed;
    }
    // Reached after success and failure alike. The interrupt watch still exists during this call
    // and is destroyed at the end of the block, before the App its callback refers to.
    app.shutdown();
  }
  return exitStatus;
}

}  // namespace quorvalix::cli
