// The client's main job: play a PvE mission of the content folder headless,
// bots on both sides, to its result and a replay; or play such a replay back
// and check it; or (--selftest) run the built-in self tests of every layer.
// Stdout holds only the battle's lines; warnings and errors go to stderr.

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/view/SessionView.h"
#include "app/view/ViewOptions.h"
#include "app/BattleLog.h"
#include "app/BattleReport.h"
#include "app/AppRun.h"
#include "app/AppScreen.h"
#include "app/ServeMode.h"
#include "servers/relay/RelayServer.h"
#include "app/SessionRun.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "core/time/UnixTime.h"
#include "devtools/battletests/HeadlessGrid.h"
#include "core/ut/UnitTest.h"
#include "log/Log.h"
#include "platform/threading/ThreadPool.h"
#include "log/consumers/ConsoleConsumers.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CoopModels.h"
#include "platform/files/TemporaryFiles.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/MessageProtocol.h"

namespace {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
namespace Content = Shared::Battle::Trusted::Content;

// Printed with fputs and not as a format string, so the per cent sign in it needs no doubling.
// APP_VIEW_USAGE is joined in by literal concatenation and therefore has to expand to a string
// literal.
constexpr const char* USAGE =
    "Usage: client [options]\n"
    "\n"
    "Plays a PvE mission of the content folder headless, the player's heroes\n"
    "and the enemies all bots, and prints the battle every 10 s of battle\n"
    "time, its result, the statistics, a table of every unit, a digest and\n"
    "the replay written.\n"
    "\n"
    "Options:\n"
    "  --mission UID        the mission to play (default: the first one)\n"
    "  --seed N             the battle's random seed, a 32-bit integer\n"
    "                       (default: 1); the same seed plays the same battle\n"
    "  --time-limit SECONDS logic time after which the battle stops\n"
    "                       unfinished (default: 600, at most 3600); it runs\n"
    "                       on in a pause. A replay plays back under its own\n"
    "  --quiet              print the result lines only\n"
    "  --verbose            also print the timeline (spawns, waves, deaths,\n"
    "                       quest changes and dialogs with their battle times)\n"
    "                       and the path of the battle's log file\n"
    "  --json FILE          also write the whole result (mission, seed, finish,\n"
    "                       duration, stars, quests, heroes, teams, units,\n"
    "                       timeline, digest, replay path, the battle log's\n"
    "                       errors) to FILE as one JSON document\n"
    "  --content DIR        the compiled content folder (default: the build's\n"
    "                       content/ folder)\n"
    "  --replay-dir DIR     where the replay goes (default: the build's\n"
    "                       Replays/ folder); an existing replay is never\n"
    "                       replaced: the new one gets \" (2)\", \" (3)\"...\n"
    "  --clock SECONDS      the battle's UTC clock, in seconds since 1970\n"
    "                       (default: now); it names the replay\n"
    "  --replay FILE        play a replay back under its own seed and time\n"
    "                       limit, check every tick of it against the\n"
    "                       re-simulated battle and print the same lines\n"
    "                       (a replay of the session plays through it by itself)\n"
    "  --session            play through the client's battle session instead:\n"
    "                       the state machine, the PvE nest, the in-process\n"
    "                       battle with the client world and a headless view,\n"
    "                       frame by frame of virtual time; its replay plays\n"
    "                       back with --replay FILE\n"
    "  --frame-ms N         with --session: the virtual time of one frame in\n"
    "                       milliseconds, 1 to 1000 (default: 50); a frame runs\n"
    "                       at most one 50 ms logic tick\n"
    "  --local-server       with --session: the trusted world on the local\n"
    "                       battle server's logic thread instead of in process;\n"
    "                       the same lines, no replay\n"
    APP_VIEW_USAGE
    "  --app                run the whole client headless instead: start-up,\n"
    "                       configuration, bundles, login and meta connection\n"
    "                       to the lobby against the client's offline servers\n"
    "                       on loopback, a story mission with its result and\n"
    "                       unit lines, back to the lobby, then quit; one line\n"
    "                       per state switch\n"
    "  --offline            with --app: only the configuration and bundles\n"
    "                       host, the lobby on the sample inventory\n"
    "  --data-dir DIR       with --app: keep the client's data folder in DIR,\n"
    "                       the player's items and progress with it (default:\n"
    "                       a fresh one, removed at the end)\n"
    "  --reset              with --app: move what the data folder keeps aside\n"
    "                       (into DIR/replaced-N) and start as a new player\n"
    "  --servers DIR        with --app: use the offline servers another process\n"
    "                       runs (client --serve servers --data-dir DIR)\n"
    "  --queue pvp|coop     with --app: in the lobby, queue for a synchronous\n"
    "                       PvP or co-op battle on the relay; headless a bot\n"
    "                       plays it, prints its result and quits\n"
    "  --sync-check         with --queue or --serve servers: each peer's frames\n"
    "                       carry digests of the units it owns; a peer that\n"
    "                       replays one otherwise names the tick, peer, unit,\n"
    "                       component and field, and the battle ends\n"
    "  --serve relay|servers run the relay, or the other offline servers, as a\n"
    "                       process of its own until SIGTERM or SIGINT, with\n"
    "                       --data-dir DIR (the relay's control file, the\n"
    "                       servers' state and their clients' connection file),\n"
    "                       --host IPV4 (where they listen, default 127.0.0.1),\n"
    "                       --port N and --transport tls|seal|rudp3|tcp|udp\n"
    "                       (the relay: tls over tcp by default, sealed\n"
    "                       datagrams, tls over rudp3, or plain tcp or plain\n"
    "                       datagrams, which only a --developers client takes),\n"
    "                       --relay FILE (the relay's control file) and\n"
    "                       --coop-players N (2-4) and --battle-seconds N (the\n"
    "                       synchronous battles' time limit, default 180)\n"
    "                       (the servers)\n"
    "  --developers         with --app: a developers build, whose lobby opens\n"
    "                       the cheat menu\n"
    "  --script FILE        with --app and --frames DIR: play the client on its\n"
    "                       screens from FILE's steps (wait for a window or a\n"
    "                       state, tap, drag, type, key, shot NAME into\n"
    "                       DIR/NAME.png; content/tour/Lobby.script tours the\n"
    "                       lobby); exit 1 when a step does not find its element\n"
    "                       in time. --app --window shows the client live\n"
    "                       (--size, default 1280x720): the mouse touches, the\n"
    "                       wheel scrolls, Esc is the back key\n"
    "  --async-test PRESET  play an asynchronous test grid instead: every\n"
    "                       player hero of the preset (a file, or a name in\n"
    "                       content/AsyncTest/) with each weapon, against each\n"
    "                       enemy hero, each repetition with every seed;\n"
    "                       prints its CSV, then per combination the battles,\n"
    "                       wins, win rate with its 95% Wilson interval\n"
    "                       (\"uneven\" where it leaves out one half) and\n"
    "                       duration mean, deviation, minimum and maximum\n"
    "  --balance FILE       play a balance room list instead (its type, hero\n"
    "                       and items in FILE): one line per item and seed,\n"
    "                       then the same statistics per item\n"
    "  --seeds A-B          with --async-test or --balance: the seeds each\n"
    "                       combination plays (default: the --seed)\n"
    "  --jobs N             with --async-test or --balance: the worker threads\n"
    "                       (default: one per core); any N gives the same bytes\n"
    "                       at one --clock (the rows' time)\n"
    "  --shard K/N          with --async-test or --balance, --clock and --out:\n"
    "                       play only shard K (0 to N-1) of N, battle i of the\n"
    "                       grid going to shard i mod N\n"
    "  --out FILE           write the grid (or the shard) to FILE for --merge\n"
    "                       instead of printing it\n"
    "  --merge FILE...      print the grid of its shard files as one run of the\n"
    "                       whole grid prints it, byte for byte, whatever their\n"
    "                       order; refuses shards of another grid or content,\n"
    "                       twice the same shard and missing ones\n"
    "  --selftest           run the built-in self tests of every layer\n"
    "  -h, --help           print this help and exit\n"
    "\n"
    "./run.sh --pvp and ./run.sh --coop N (2 to 4 players) play a synchronous\n"
    "battle between client processes with bots on every side\n"
    "(scripts/sync-battle.sh's head tells its options).\n"
    "\n"
    "The battle's log goes to the client's log file (Logs/Log in its data\n"
    "folder); when it holds errors, stderr ends with a line counting them\n"
    "(the heroes' end-of-battle report, logged as errors, is not counted).\n"
    "\n"
    "Exit status: 0 when the battle ended (a replay: ended and verified), 1\n"
    "when the time limit came first, a replay did not verify or a self test\n"
    "failed, 2 on bad arguments, 3 on bad content, a damaged replay or a\n"
    "replay of other content. A grid: 0 every battle played (a shard: its\n"
    "file written), 1 some could not be, 3 a preset, list or shard file\n"
    "that does not read or shards that do not make the grid.\n";

// The longest battle a run plays (and a replay may hold).
constexpr int64_t MAX_TIME_LIMIT_MS = 3600000;

// These values are what scripts see, and the last lines of USAGE describe them, so the two have to
// change together.
constexpr int EXIT_ENDED = 0;
constexpr int EXIT_UNFINISHED = 1;
constexpr int EXIT_USAGE = 2;
// Taken from the content check, because PlayBattle returns that check's own exit code in one place
// and this constant in others; both mean the same to the caller.
constexpr int EXIT_BAD_CONTENT = Content::ContentCheckResult::BAD_CONTENT_EXIT_CODE;

// The command line as Parse leaves it. An optional without a value means the option was not given,
// which the combination checks rely on; an option with a default that must still be told apart
// from a given one has a flag beside it.
struct Arguments {
  std::optional<std::string> mission;
  int32_t seed = 1;
  // Needed beside `seed` because --seed 1 equals the default: --replay has to refuse a given seed
  // but accept the default one.
  bool seedGiven = false;
  int64_t timeLimitMs = 600000;
  // The same for the time limit, where --time-limit 600 would look like the default of 600000 ms.
  bool timeLimitGiven = false;
  bool quiet = false;
  bool verbose = false;
  std::optional<std::string> json;
  std::optional<std::string> content;
  std::optional<std::string> replayDir;
  std::optional<int64_t> clock;
  std::optional<std::string> replay;
  bool session = false;
  bool localServer = false;
  std::optional<int32_t> frameMs;
  bool app = false;
  bool developers = false;
  bool offline = false;
  bool reset = false;
  std::optional<std::string> dataDir;
  std::optional<std::string> script;
  App::View::ViewOptions view;
  bool selftest = false;
  bool help = false;
  std::optional<std::string> asyncTest;
  std::optional<std::string> balance;
  std::optional<std::pair<int32_t, int32_t>> seeds;
  // 0 means that --jobs was not given; the option itself accepts 1 to 1024, so the two cannot be
  // confused.
  int32_t jobs = 0;
  std::optional<std::pair<int32_t, int32_t>> shard;
  std::optional<std::string> out;
  // Holds the arguments after --merge in their given order; when set, Parse has made sure that it
  // is not empty.
  std::optional<std::vector<std::string>> merge;
  // --serve, --servers, --queue and their options.
  std::optional<std::string> serve;
  // A folder, not to be mixed up with `serve`: --servers makes an --app run use another process's
  // servers, while --serve servers is that other process.
  std::optional<std::string> servers;
  std::optional<std::string> queue;
  std::optional<int32_t> port;
  std::optional<std::string> transport;
  std::optional<std::string> relayControl;
  std::optional<int32_t> coopPlayers;
  std::optional<int32_t> battleSeconds;
  bool syncCheck = false;
  std::optional<std::string> host;
};

// Returns the exit code so that a caller can print and leave in one statement, as in `return
// Usage("...")`.
int Usage(const std::string& text) {
  std::fprintf(stderr, "client: %s; see 'client --help'\n", text.c_str());
  return EXIT_USAGE;
}

// Parses a whole decimal text and checks it against low and high, both included. `value` is
// written only on success, so a caller's default survives a refusal. For a port, "65535" passes,
// "70000" is out of range and "80x" fails at the x.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  // strtoll sets errno when the number overflows but does not clear it on success, so an old error
  // would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // `end` has to stand at the text's end: this refuses trailing characters as well as a text
  // without digits, where strtoll leaves `end` at the start.
  if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Seconds with up to three decimals, as whole milliseconds.
bool ParseSeconds(const std::string& text, int64_t& ms) {
  // Worked in integers, so no decimal is rounded. "1.5" splits into "1" and "5", the "5" is padded
  // to "500", and the result is 1 * 1000 + 500 = 1500 ms. Without a dot, substr takes the whole
  // text and the fraction stays 0.
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  int64_t seconds = 0;
  // A whole part is required, so ".5" is refused where "0.5" passes. The upper bound keeps the
  // multiplication by 1000 far inside 64 bits.
  if (!ParseInteger(whole, 0, 100000000, seconds)) return false;
  int64_t fraction = 0;
  if (dot != std::string::npos) {
    std::string digits = text.substr(dot + 1);
    // "5." has no digits after its dot and "1.2345" has more than milliseconds can hold; both are
    // refused instead of being rounded.
    if (digits.empty() || digits.size() > 3) return false;
    while (digits.size() < 3) digits += '0';
    // The range from 0 also refuses a sign in the decimals: "1.-5" is padded to "-50", which is
    // below it.
    if (!ParseInteger(digits, 0, 999, fraction)) return false;
  }
  ms = seconds * 1000 + fraction;
  return true;
}

// An option where its value is due ("--json --quiet"): no value.
bool LooksLikeOption(const std::string& text) { return text.rfind("--", 0) == 0 || text == "-h"; }

// 0 when parsed, else the exit code.
int Parse(int argc, char** argv, Arguments& args) {
  // Goes through the arguments once, from 1 because argv[0] is the program. An option with a value
  // moves `i` on by itself through `value`, so the loop's own step lands on the next option. A
  // repeated option simply overwrites its earlier value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The option that stood where a value was due.
    std::string optionAsValue;
    // Takes the next argument as the option's value and moves `i` onto it. When there is none, or
    // an option stands there, `i` stays and the caller reports the error.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      // Only "--..." and "-h" count as options here, so a negative number such as the -5 in
      // "--seed -5" is still taken as a value.
      if (LooksLikeOption(argv[i + 1])) {
        optionAsValue = argv[i + 1];
        return false;
      }
      out = argv[++i];
      return true;
    };
    // Hides the file's Usage inside the loop to add the option found in a value's place. "--json
    // --quiet" gives "--json needs a file, not the option '--quiet'".
    auto Usage = [&optionAsValue](const std::string& text) {
      return ::Usage(optionAsValue.empty() ? text : text + ", not the option '" + optionAsValue + "'");
    };
    std::string text;
    // The view's options are tried first. 0 means the argument is not one of them and the chain
    // below goes on; a negative number is a refusal whose reason is in `text`; otherwise the
    // argument is done with.
    if (const int taken = App::View::ParseViewArgument(argc, argv, i, args.view, text); taken != 0) {
      if (taken < 0) return Usage(text);
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      args.help = true;
    } else if (arg == "--selftest") {
      args.selftest = true;
    } else if (arg == "--quiet") {
      args.quiet = true;
    } else if (arg == "--verbose") {
      args.verbose = true;
    } else if (arg == "--json") {
      // The empty test catches an empty argument, as a script passes when it quotes an unset
      // variable.
      if (!value(text) || text.empty()) return Usage("--json needs a file");
      args.json = text;
    } else if (arg == "--mission") {
      if (!value(text) || text.empty()) return Usage("--mission needs a mission uid");
      args.mission = text;
    } else if (arg == "--seed") {
      int64_t seed = 0;
      // Parsed in 64 bits and then checked against the 32-bit range, so the cast below cannot cut
      // the number.
      if (!value(text) || !ParseInteger(text, INT32_MIN, INT32_MAX, seed)) {
        return Usage("--seed needs a 32-bit integer");
      }
      args.seed = int32_t(seed);
      args.seedGiven = true;
    } else if (arg == "--time-limit") {
      int64_t ms = 0;
      // ParseSeconds accepts 0, hence the separate test here. The upper bound is included: 3600
      // gives 3600000 ms, equal to MAX_TIME_LIMIT_MS, and passes, while 3600.001 does not.
      if (!value(text) || !ParseSeconds(text, ms) || ms <= 0 || ms > MAX_TIME_LIMIT_MS) {
        return Usage("--time-limit needs a positive number of seconds, at most " +
                     std::to_string(MAX_TIME_LIMIT_MS / 1000));
      }
      args.timeLimitMs = ms;
      args.timeLimitGiven = true;
    } else if (arg == "--content") {
      if (!value(text) || text.empty()) return Usage("--content needs a folder");
      args.content = text;
    } else if (arg == "--replay-dir") {
      if (!value(text) || text.empty()) return Usage("--replay-dir needs a folder");
      args.replayDir = text;
    } else if (arg == "--clock") {
      int64_t seconds = 0;
      // A date the replay head's 32-bit seconds can hold.
      if (!value(text) || !ParseInteger(text, 1, INT32_MAX, seconds)) {
        return Usage("--clock needs the seconds since 1970 (1 to 2147483647)");
      }
      args.clock = seconds;
    } else if (arg == "--session") {
      args.session = true;
    } else if (arg == "--app") {
      args.app = true;
    } else if (arg == "--developers") {
      args.developers = true;
    } else if (arg == "--offline") {
      args.offline = true;
    } else if (arg == "--reset") {
      args.reset = true;
    } else if (arg == "--script") {
      if (!value(text) || text.empty()) return Usage("--script needs a file");
      args.script = text;
    } else if (arg == "--data-dir") {
      if (!value(text) || text.empty()) return Usage("--data-dir needs a folder");
      args.dataDir = text;
    } else if (arg == "--local-server") {
      args.localServer = true;
    } else if (arg == "--frame-ms") {
      int64_t ms = 0;
      if (!value(text) || !ParseInteger(text, 1, 1000, ms)) return Usage("--frame-ms needs whole milliseconds, 1 to 1000");
      args.frameMs = int32_t(ms);
    } else if (arg == "--replay") {
      if (!value(text) || text.empty()) return Usage("--replay needs a file");
      args.replay = text;
    } else if (arg == "--async-test") {
      if (!value(text) || text.empty()) return Usage("--async-test needs a preset");
      args.asyncTest = text;
    } else if (arg == "--balance") {
      if (!value(text) || text.empty()) return Usage("--balance needs a file");
      args.balance = text;
    } else if (arg == "--seeds") {
      int32_t first = 0;
      int32_t last = 0;
      // The parser of the test grids reads the range, since a plain split at the first '-' would
      // go wrong on negative seeds.
      if (!value(text) || !Devtools::BattleTests::ParseSeedRange(text, first, last)) {
        return Usage("--seeds needs A-B, two 32-bit integers, A at most B");
      }
      args.seeds = std::make_pair(first, last);
    } else if (arg == "--jobs") {
      int64_t jobs = 0;
      if (!value(text) || !ParseInteger(text, 1, 1024, jobs)) return Usage("--jobs needs a count of 1 to 1024");
      args.jobs = int32_t(jobs);
    } else if (arg == "--shard") {
      int32_t index = 0;
      int32_t count = 0;
      std::string error;
      // A missing value becomes the empty text, so that ParseShardSpec words the error for this
      // case too.
      if (!value(text)) text.clear();
      if (!Devtools::BattleTests::ParseShardSpec(text, index, count, error)) return Usage(error);
      args.shard = std::make_pair(index, count);
    } else if (arg == "--out") {
      if (!value(text) || text.empty()) return Usage("--out needs a file");
      args.out = text;
    } else if (arg == "--serve") {
      if (!value(text) || (text != "relay" && text != "servers")) return Usage("--serve needs relay or servers");
      args.serve = text;
    } else if (arg == "--servers") {
      if (!value(text) || text.empty()) return Usage("--servers needs the servers' folder");
      args.servers = text;
    } else if (arg == "--queue") {
      if (!value(text) || (text != "pvp" && text != "coop")) return Usage("--queue needs pvp or coop");
      args.queue = text;
    } else if (arg == "--port") {
      int64_t port = 0;
      if (!value(text) || !ParseInteger(text, 1, 65535, port)) return Usage("--port needs a port, 1 to 65535");
      args.port = int32_t(port);
    } else if (arg == "--transport") {
      // The relay's own chain builder decides which names exist, so they are not listed a second
      // time in a condition here. Its result is only tested and then dropped; the message's list
      // does have to be kept in step.
      if (!value(text) || !Servers::Relay::RelayChainTemplate(text, "h")) {
        return Usage("--transport needs tls, seal, rudp3, tcp or udp");
      }
      args.transport = text;
    } else if (arg == "--relay") {
      if (!value(text) || text.empty()) return Usage("--relay needs the relay's control file");
      args.relayControl = text;
    } else if (arg == "--coop-players") {
      int64_t players = 0;
      if (!value(text) || !ParseInteger(text, 2, 4, players)) return Usage("--coop-players needs 2, 3 or 4");
      args.coopPlayers = int32_t(players);
    } else if (arg == "--host") {
      in_addr parsed{};
      // inet_pton returns 1 only for an address in dotted form, so host names and IPv6 addresses
      // are refused here and not when the server starts to listen.
      if (!value(text) || inet_pton(AF_INET, text.c_str(), &parsed) != 1) return Usage("--host needs an IPv4 address");
      args.host = text;
    } else if (arg == "--sync-check") {
      args.syncCheck = true;
    } else if (arg == "--battle-seconds") {
      int64_t seconds = 0;
      if (!value(text) || !ParseInteger(text, 10, 3600, seconds)) return Usage("--battle-seconds needs 10 to 3600");
      args.battleSeconds = int32_t(seconds);
    } else if (arg == "--merge") {
      // Every argument after it is a shard file.
      args.merge = std::vector<std::string>(argv + i + 1, argv + argc);
      // "--merge" as the last argument leaves an empty list, which has nothing to merge.
      if (args.merge->empty()) return Usage("--merge needs the shard files");
      // `i` is above 1 when something stood before --merge. Options after it cannot be told from
      // files, as they have already gone into the list.
      if (i > 1) return Usage("--merge takes shard files alone");
      // The rest of the command line is used up; going on would read the shard files as options.
      break;
    } else {
      return Usage("unknown argument '" + arg + "'");
    }
  }
  // From here on the options are checked against each other, after the loop, so that their order
  // on the command line does not matter. The first conflict found is the one reported.
  if (args.serve) {
    if (args.app || args.selftest || args.session || args.replay || args.mission || args.view.Active() || args.queue ||
        args.servers) {
      return Usage("--serve runs a server alone");
    }
    // RunServeCommand reads this folder without testing for it and relies on this check.
    if (!args.dataDir) return Usage("--serve needs --data-dir DIR");
    // These three describe battles that the servers set up, while --port and --transport below
    // describe the relay's listening side, so each kind of server refuses the other's options.
    if (*args.serve == "relay" && (args.relayControl || args.coopPlayers || args.battleSeconds)) {
      return Usage("--relay, --coop-players and --battle-seconds go with --serve servers");
    }
    if (*args.serve == "servers" && (args.port || args.transport)) return Usage("--port and --transport go with --serve relay");
    if (*args.serve == "relay" && args.syncCheck) return Usage("--sync-check goes with --serve servers or --queue");
    // Leaves before the checks below, which refuse the server options and tie --data-dir to --app;
    // both are valid together with --serve.
    return 0;
  }
  // Reached only without --serve, so a server option here has nothing to act on and is refused
  // instead of being ignored.
  if (args.port || args.transport || args.relayControl || args.coopPlayers || args.battleSeconds || args.host) {
    return Usage("--host, --port, --transport, --relay, --coop-players and --battle-seconds go with --serve");
  }
  if ((args.servers || args.queue) && !args.app) return Usage("--servers and --queue go with --app");
  // --serve servers has already returned above, so --queue is the one use of --sync-check left at
  // this point.
  if (args.syncCheck && !args.queue) return Usage("--sync-check goes with --serve servers or --queue");
  if (args.servers && args.offline) return Usage("--servers takes the servers of another process; no --offline with it");
  if (args.queue && args.offline) return Usage("--queue needs the meta server's match-maker; no --offline with it");
  if (args.selftest && (args.replay || args.mission || args.view.Active())) return Usage("--selftest runs alone");
  const bool grid = args.asyncTest || args.balance;
  if (args.asyncTest && args.balance) return Usage("--async-test and --balance each play a grid of their own");
  // `jobs` is compared with 0 because it has no optional to ask.
  if ((args.seeds || args.jobs != 0) && !grid) return Usage("--seeds and --jobs go with --async-test or --balance");
  if ((args.shard || args.out) && !grid) return Usage("--shard and --out go with --async-test or --balance");
  // A shard is only useful as a file for --merge, so it is not printed in place of the grid.
  if (args.shard && !args.out) return Usage("--shard needs --out FILE, where the shard goes");
  // Processes started at different moments would otherwise take their own current time, and the
  // merged rows could not equal those of one run.
  if (args.shard && !args.clock) return Usage("--shard needs --clock: every shard of a grid must give its rows one time");
  // A grid sets up its own heroes, enemies and battles, so options that choose or show a single
  // battle have no meaning with it.
  if (grid && (args.replay || args.mission || args.session || args.app || args.selftest || args.json ||
               args.view.Active() || args.verbose)) {
    return Usage("--async-test and --balance play their own grid; no battle options with them but --seed, --seeds, "
                 "--jobs, --shard, --out, --clock, --time-limit and --content");
  }
  // The replay's head supplies the mission, the seed and the time limit. A second source for one
  // of them would make the re-simulated battle differ from the recorded one, so these three checks
  // refuse it.
  if (args.replay && args.mission) return Usage("--replay plays the mission of its head; no --mission with it");
  if (args.replay && args.seedGiven) return Usage("--replay plays the seed of its head; no --seed with it");
  if (args.replay && args.timeLimitGiven) {
    return Usage("--replay plays under the time limit it was recorded with; no --time-limit with it");
  }
  // A view or an input script brings the session with it further below, so --frame-ms is accepted
  // with them even when --session was not typed.
  if (args.frameMs && !args.session && !args.view.Active() && !args.view.InputPath) {
    return Usage("--frame-ms goes with --session");
  }
  // With --serve the function has already returned, so --data-dir is refused here only for runs
  // that would not use it.
  if ((args.offline || args.dataDir || args.developers || args.reset) && !args.app) {
    return Usage("--offline, --data-dir, --reset and --developers go with --app");
  }
  // --content is refused as well: the app run takes its content from the build folder.
  if (args.app && (args.session || args.replay || args.mission || args.selftest || args.json || args.content ||
                   args.view.FrameEveryGiven || !args.view.Hud)) {
    return Usage("--app runs the client alone; no battle options with it");
  }
  if (args.script && !args.app) return Usage("--script goes with --app (and --frames DIR or --window)");
  // With --app a frames folder needs steps to play; a --window without a script is allowed, since
  // a person can use it.
  if (args.app && args.view.FramesDir && !args.script) return Usage("--app --frames DIR plays a --script FILE");
  if (args.app && args.script && !args.view.Active()) return Usage("--script plays into --frames DIR or --window");
  // The local server records no replay and checks none, so it takes neither a replay nor a view.
  if (args.localServer && args.replay) return Usage("--local-server plays live; no --replay with it");
  if (args.localServer && args.view.Active()) return Usage("--local-server plays unseen; no view with it");
  if (args.localServer && !args.session) return Usage("--local-server goes with --session");
  if (args.session && args.selftest) return Usage("--selftest runs alone");
  // Input has to change a battle while it runs. A replay's course is already fixed, and the other
  // modes listed here do not play a live battle of the session in this process.
  if (args.view.InputPath && (args.replay || args.localServer || args.app || grid || args.selftest)) {
    return Usage("--input plays into a live battle of the session; no --replay, --local-server, --app or grid with it");
  }
  // The battle is seen (or played by an input script) through the client's
  // battle session.
  if ((args.view.Active() || args.view.InputPath) && !args.app) args.session = true;
  // The view options switch `session` on just above, after the checks, so the messages about
  // --session speak of what was typed and PlayBattle has a single flag to ask.
  return 0;
}

// The folder of the build the executable belongs to (<build>/app/client).
std::filesystem::path BuildFolder(const char* argv0) {
  // /proc/self/exe leads to the running file whatever the working folder is and however the
  // program was found. Where the link cannot be read, argv[0] is made absolute against the working
  // folder. The two parent_path calls then drop "client" and "app".
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) exe = std::filesystem::absolute(argv0, error);
  return exe.parent_path().parent_path();
}

// Runs the tests of the layers with the log on stdout. A failed test, a failed registration and an
// exception from the runner all lead to exit code 1, so a script can rely on the status alone.
int RunSelfTests() {
  LogConsumers::ConsoleConsumer console(stdout);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
  Shared::Log::AddConsumer(&console, true);
  // The tests still run when the registration fails, but their success cannot turn the code back
  // to 0.
  int exitCode = ClientApp::RegisterModels() ? 0 : 1;
  try {
    const int32_t failed = UT::UnitTest::RunUT(UT::UTModule::All());
    if (failed > 0) exitCode = 1;
  } catch (const std::exception& e) {
    // The runner's own failure (not a test's): report it and fail the run.
    Shared::Log::wtf(e);
    exitCode = 1;
  }
  // The log holds the address of a local object, so it has to be taken out before the function
  // returns.
  Shared::Log::RemoveConsumer(&console);
  std::fflush(stdout);
  return exitCode;
}

// The host and the session call this while the battle runs. The flush makes a line appear at once
// even when stdout goes to a pipe or a file, where it would otherwise wait in the buffer until the
// end.
void PrintProgress(const Trusted::PveProgress& progress) {
  const std::string line = ClientApp::ProgressLine(progress) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// Walks difficulties, chapters and missions in the order of the content and skips null entries, so
// the default mission depends on that order. Content without a mission gives nullptr, which
// PlayBattle reports.
const Common::MissionInfo* FirstMission(const Common::IMissionsData& missions) {
  const auto* blocks = missions.DifficultiesList();
  if (blocks == nullptr) return nullptr;
  for (const auto& block : *blocks) {
    if (block == nullptr) continue;
    for (const auto& chapter : block->ChaptersInfoList) {
      if (chapter == nullptr) continue;
      for (const auto& mission : chapter->MissionsInfo) {
        if (mission != nullptr) return mission.get();
      }
    }
  }
  return nullptr;
}

// Declared ahead because PlayBattle, which comes first, ends in it on both of its paths.
int Report(const Arguments& args, const Trusted::PveBattleOutcome& outcome, const Common::Descriptions* descriptions,
           const std::string& mission, int32_t seed, const std::string& replayPath);

// The battle run's log (its file and tally); set while a battle runs.
ClientApp::BattleLog* gBattleLog = nullptr;

// --async-test and --balance: the grid on every core (or --jobs).
int PlayGrid(const Arguments& args, const std::filesystem::path& build) {
  // Translates the arguments into a grid command and leaves the work, the output and the exit code
  // to RunGridCommand. It needs Parse to have let through exactly one of --async-test and
  // --balance, as the other one is read without a test.
  Devtools::BattleTests::GridCommand command;
  command.What = args.asyncTest ? Devtools::BattleTests::GridCommand::Kind::AsyncTest
                                : Devtools::BattleTests::GridCommand::Kind::Balance;
  command.Input = args.asyncTest ? *args.asyncTest : *args.balance;
  // The presets' sources beside the build folder (<checkout>/build/<preset>).
  command.PresetFolder = build.parent_path().parent_path() / "content" / "AsyncTest";
  // The same default folder as in PlayBattle, so a grid and a single battle use the same content
  // unless --content says otherwise.
  command.Content = args.content ? std::filesystem::path(*args.content) : build / "content";
  // Without --seeds the range has one seed in it: --seed 7 gives first 7 and last 7.
  command.Options.SeedFirst = args.seeds ? args.seeds->first : args.seed;
  command.Options.SeedLast = args.seeds ? args.seeds->second : args.seed;
  command.Options.Jobs = args.jobs;
  // One clock is fixed here for the whole grid, so its rows do not depend on when each battle
  // happened to run.
  command.Options.Clock = args.clock ? Shared::UnixTime::UnixTimeToDateTime(*args.clock) : Shared::DateTime::UtcNow();
  command.Options.TimeLimitMs = args.timeLimitMs;
  // Unpacks the pair in the order in which Parse stored it, first the index K and then the count
  // N.
  if (args.shard) std::tie(command.Options.ShardIndex, command.Options.ShardCount) = *args.shard;
  if (args.out) command.Out = *args.out;
  return Devtools::BattleTests::RunGridCommand(command, stdout, stderr);
}

// Plays one battle, live or from a replay. The order is: check that the JSON can be written, open
// the replay, check and load the content, then play through the session or directly on the trusted
// host, and report. Each step returns its own exit code on failure, so later steps can rely on the
// earlier ones.
int PlayBattle(const Arguments& args, const std::filesystem::path& build) {
  // A result that could not be written fails now, not after the battle.
  if (args.json) {
    // Only a test: the JSON itself is written by Report, which can still fail there, for instance
    // when the disk has filled up during the battle.
    if (std::string error; !ClientApp::CanWriteResultJson(*args.json, error)) {
      std::fprintf(stderr, "client: the result cannot be written to '%s': %s\n", args.json->c_str(), error.c_str());
      return EXIT_USAGE;
    }
  }
  Trusted::UnitType::EnsureRegistered();
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();

  // A replay first: a file that does not read stops before the content. It
  // is read through once, bounded by what its own head's time limit allows,
  // and then streamed as it plays.
  std::unique_ptr<Common::ReplayLog> replay;
  // The limit in force for this run. A replay replaces it with the one it was played under, and
  // the code below reads this variable and not the argument.
  int64_t timeLimitMs = args.timeLimitMs;
  bool throughSession = args.session;
  if (args.replay) {
    Common::ReplayStreamLimits limits;
    // --time-limit is refused together with --replay, so this is the plain default of 600000 ms.
    limits.DefaultTimeLimitMs = args.timeLimitMs;
    limits.LongestTimeLimitMs = MAX_TIME_LIMIT_MS;
    try {
      replay = Common::LoadReplayLogHelper::OpenReplayLog(*args.replay, false, limits);
      // Inside the try as well, so a limit that cannot be accepted is reported like a file that
      // does not read.
      timeLimitMs = Common::LoadReplayLogHelper::PlayTimeLimitMs(*replay, limits);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "client: the replay '%s' does not read: %s\n", args.replay->c_str(), e.what());
      return EXIT_BAD_CONTENT;
    }
    // Checked before the head is used any further: a replay of another battle mode could not be
    // played by either path below.
    if (replay == nullptr || replay->battleMode != Common::BattleMode::AsyncPVE) {
      std::fprintf(stderr, "client: the replay '%s' is not of an asynchronous PvE battle\n", args.replay->c_str());
      return EXIT_BAD_CONTENT;
    }
    // A session battle runs the client world between the trusted phases: it
    // plays back only the way it was played, which its head tells.
    const bool sessionReplay = replay->commitSha.rfind(ClientApp::SESSION_BUILD, 0) == 0;
    // The test above looks for SESSION_BUILD at the very start of the head's text, as rfind with
    // position 0 matches nowhere else. A session replay switches to the session by itself; the
    // opposite case is an error, because the battle would run in another order than it was
    // recorded in.
    if (sessionReplay) {
      throughSession = true;
    } else if (args.session) {
      std::fprintf(stderr, "client: the replay '%s' was not recorded through the session; play it without --session\n",
                   args.replay->c_str());
      return EXIT_BAD_CONTENT;
    }
  }

  // Used for loading here and handed on to the view, so both read the same content.
  const std::filesystem::path root = args.content ? std::filesystem::path(*args.content) : build / "content";
  if (std::error_code error; !std::filesystem::is_directory(root, error)) {
    // The hint about the build is given only for the default folder; a folder named with --content
    // is the caller's own.
    std::fprintf(stderr, "client: there is no content folder '%s'%s\n", root.string().c_str(),
                 args.content ? "" : " (the build compiles it)");
    return EXIT_BAD_CONTENT;
  }
  Content::FolderResourcesProvider provider(root);
  // A compiled folder always carries its checksum list: without it a
  // changed file would play unchecked.
  provider.RequireChecksums(true);
  // Runs before anything is loaded, so a broken folder is reported with its full list of errors
  // instead of failing at the first file that the battle needs.
  const Content::ContentCheckResult check = Content::ContentCheck::Run(provider);
  if (!check.Ok()) {
    for (const std::string& line : check.Errors) {
      std::fprintf(stderr, "client: the content folder '%s' does not load: %s\n", root.string().c_str(), line.c_str());
    }
    return check.ExitCode();
  }

  // Owns the mission that `mission` points to, so it has to live until the end of the function, as
  // do the loaded objects below.
  std::unique_ptr<Common::IMissionsData> missions = provider.LoadMissionData();
  // A replay names its mission in its head. Otherwise --mission does, and an empty name means the
  // first mission of the content.
  const std::string wanted = replay ? replay->missionId : args.mission.value_or("");
  const Common::MissionInfo* mission = wanted.empty() ? FirstMission(*missions) : missions->GetMission(wanted);
  if (mission == nullptr) {
    // A wrong name on the command line is a usage error with code 2. A mission missing for a
    // replay, or content without missions, is a content error with code 3.
    if (args.mission) return Usage("no mission '" + wanted + "' in the content");
    std::fprintf(stderr, "client: the content has no mission '%s'\n", wanted.c_str());
    return EXIT_BAD_CONTENT;
  }
  std::unique_ptr<Common::IMapData> map = provider.LoadMapData(mission->PathToMapData);
  std::unique_ptr<Common::Descriptions> descriptions =
      provider.LoadUnitsDescriptions(Content::ContentPaths::HERO_DESCRIPTIONS);
  std::unique_ptr<Common::AiTemplateDescContainer> templates = provider.LoadAiTemplatesData();
  std::unique_ptr<Common::PlayerDataSet> players = provider.LoadPlayerDataSet();
  // One test for the four loads: the battle cannot start without one of them, and the message
  // names the mission so that its files can be looked up.
  if (map == nullptr || descriptions == nullptr || templates == nullptr || players == nullptr) {
    std::fprintf(stderr, "client: the content in '%s' lacks a data file of mission '%s'\n", root.string().c_str(),
                 mission->Uid.c_str());
    return EXIT_BAD_CONTENT;
  }

  // Covers the mission's map as well, so it is asked for only once the mission is known.
  const std::optional<std::string> fingerprint = provider.BattleFingerprint(mission->PathToMapData);

  // Holds plain pointers into the objects loaded above and owns none of them, which is why they
  // stay in local variables until the battle is over.
  Trusted::PveBattleStart start;
  start.Mission = mission;
  start.Map = map.get();
  start.Descriptions = descriptions.get();
  for (const auto& t : templates->data) start.AiTemplates.push_back(t.get());
  start.Players = players.get();

  Trusted::PveHostOptions options;
  // For a replay this is the default seed and not the recorded one; the seed reported at the end
  // is read from the replay's head.
  options.Seed = args.seed;
  options.TimeLimitMs = timeLimitMs;
  // In the direct path this also gives the replay file its name, so a fixed --clock makes the name
  // repeatable.
  options.Clock = args.clock ? Shared::UnixTime::UnixTimeToDateTime(*args.clock) : Shared::DateTime::UtcNow();
  // An absent fingerprint becomes the empty text, which the comparison for session replays further
  // below treats as unknown.
  options.ContentFingerprint = fingerprint.value_or("");
  // With --quiet the callback stays empty; BattleWatch tests it before each call, so no progress
  // is worked out then.
  if (!args.quiet) options.OnProgress = PrintProgress;

  // The whole session path. It returns on every branch, so the code after this block belongs to
  // the direct path and needs no test for a view.
  if (throughSession) {
    // The view starts before anything is written: a window that does not
    // open stops the client here.
    std::unique_ptr<App::View::ISessionView> view;
    if (args.view.Active()) {
      // Start sets the code when it returns no view. The starting value covers the case that it
      // leaves the variable alone.
      int viewExit = EXIT_USAGE;
      view = App::View::ViewRun::Start(
          args.view, App::View::ViewScene{map.get(), descriptions.get(), mission->Uid, root.string()}, viewExit);
      if (view == nullptr) return viewExit;
    } else if (!args.localServer) {
      // The real view, headless (with the input script when there is one).
      view = App::View::ViewRun::Headless(
          App::View::ViewScene{map.get(), descriptions.get(), mission->Uid, root.string()}, args.view);
    }
    // The battle then uses the view's descriptions instead of those loaded here. With
    // --local-server there is no view and the loaded ones stay; the report uses the loaded ones in
    // both cases.
    if (view != nullptr) start.Descriptions = view->Descriptions();
    ClientApp::SessionOptions session;
    session.View = view.get();
    session.Seed = options.Seed;
    session.TimeLimitMs = options.TimeLimitMs;
    // 50 ms is the length of one logic tick, so by default a frame and a tick have the same
    // length.
    session.FrameMs = args.frameMs.value_or(50);
    session.Clock = options.Clock;
    session.OnProgress = options.OnProgress;
    session.LocalServer = args.localServer;
    if (replay) {
      const std::string recorded = replay->ContentFingerprint();
      // Compared only when both sides are known; an empty fingerprint on either side lets the
      // replay through to the checks made while it plays. A mismatch stops before the battle,
      // since other content would only show up as a tick that differs.
      if (!recorded.empty() && !options.ContentFingerprint.empty() && recorded != options.ContentFingerprint) {
        std::fprintf(stderr, "client: the replay '%s' does not fit this content: it was recorded with content %s\n",
                     args.replay->c_str(), recorded.c_str());
        return EXIT_BAD_CONTENT;
      }
      // Its head's clock names the battle's time.
      session.Clock = Shared::UnixTime::UnixTimeToDateTime(replay->createdTime);
      // Only lent: `replay` keeps owning the log, which is streamed while the battle plays and
      // therefore has to outlive PlaySession.
      session.Playback = replay.get();
    } else if (!args.localServer) {
      // Only a live battle without the local server comes here, so a playback does not create a
      // folder or write a second replay.
      const std::filesystem::path folder = args.replayDir ? std::filesystem::path(*args.replayDir) : build / "Replays";
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      session.ReplayFolder = folder.string();
      // Puts SESSION_BUILD, the fingerprint and the time limit into the replay's head. A later
      // --replay needs them to choose the session path, to compare the content and to stop at the
      // same time.
      session.BuildText =
          Common::ReplayBuildText::Compose(ClientApp::SESSION_BUILD, options.ContentFingerprint, options.TimeLimitMs);
    }
    std::string replayPath;
    Trusted::PveBattleOutcome outcome;
    // Called right before the battle, after loading and view start, so that what those steps
    // logged comes before the battle's beginning in the log.
    if (gBattleLog != nullptr) gBattleLog->BeginBattle();
    try {
      // `replayPath` is filled in by the call, and for a playback it is replaced below.
      outcome = ClientApp::PlaySession(start, session, provider, replayPath);
    } catch (const std::exception& e) {
      // A replay that runs out of records stops its battle.
      if (!replay) throw;
      // Reached for a playback only. A live battle's exception has been passed on to main, which
      // logs it and ends with the same exit code.
      std::fprintf(stderr, "client: the replay '%s' is cut: %s\n", args.replay->c_str(), e.what());
      return EXIT_BAD_CONTENT;
    }
    // A view that failed during the battle is reported before the outcome is looked at, so its
    // message is not hidden behind a missing result.
    if (view != nullptr && !view->Failure().empty()) {
      std::fprintf(stderr, "client: %s\n", view->Failure().c_str());
      return EXIT_USAGE;
    }
    // No result means that there was no battle to report on. This has to come before Report.
    if (outcome.Result == nullptr) {
      std::fprintf(stderr, "client: the battle could not be played: %s\n", outcome.Failure.c_str());
      return EXIT_BAD_CONTENT;
    }
    // The battle did play but differed from its recording, so the code is 1 and not the 3 of
    // damaged or foreign replays. No result lines are printed, as they would describe a battle
    // other than the recorded one.
    if (!outcome.Verified) {
      std::fprintf(stderr, "client: the replay does not verify: %s\n", outcome.Failure.c_str());
      return EXIT_UNFINISHED;
    }
    // A playback writes no file, so the closing lines name the one that was played.
    if (replay) replayPath = *args.replay;
    return Report(args, outcome, descriptions.get(), mission->Uid, replay ? replay->rndSeed : args.seed, replayPath);
  }

  // Declared before the host, so it is destroyed after it: the host writes through the plain
  // pointer in options.Record until its run has ended.
  std::unique_ptr<Common::PublishedFileLogWriter> writer;
  std::string replayPath;
  if (replay) {
    options.Playback = replay.get();
    replayPath = *args.replay;
  } else {
    const std::filesystem::path folder = args.replayDir ? std::filesystem::path(*args.replayDir) : build / "Replays";
    std::error_code error;
    // The error_code form does not throw, and the code is not looked at. A folder that cannot be
    // used shows up when the writer is made, where the exception is caught and reported.
    std::filesystem::create_directories(folder, error);
    // Hours, minutes and seconds are joined by dashes because a colon is not allowed in file names
    // everywhere. With --clock 86400, one day after the start of 1970, the name is "1970.01.02
    // 00-00-00.replay.zip".
    const std::string name = options.Clock.ToString("yyyy.MM.dd HH-mm-ss") + ".replay.zip";
    try {
      writer = std::make_unique<Common::PublishedFileLogWriter>(
          folder.string(), name,
          Common::ReplayBuildText::Compose("client", options.ContentFingerprint, options.TimeLimitMs), true);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "client: the replay cannot be written in '%s': %s\n", folder.string().c_str(), e.what());
      return EXIT_USAGE;
    }
    // The host gets either a Playback or a Record, depending on the branch taken here, and not
    // both.
    options.Record = writer.get();
    replayPath = writer->Path();
  }

  if (gBattleLog != nullptr) gBattleLog->BeginBattle();
  // The options are moved into the host and must not be read afterwards; the writer and the replay
  // are still reached through their own variables.
  Trusted::AsyncPveBattleHost host(start, std::move(options));
  Trusted::PveBattleOutcome outcome = host.Run();
  if (writer != nullptr) {
    try {
      // Closed by hand because a destructor has no way to report that the last bytes could not be
      // written. It also comes before the outcome's checks, so the file is finished whichever of
      // them returns.
      writer->Close();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "client: the replay cannot be written: %s\n", e.what());
      return EXIT_USAGE;
    }
    // Asked for again after Close, because the name in the folder is the writer's choice: an
    // existing replay is kept and the new one gets a number.
    replayPath = writer->Path();
  }
  // The most telling cause is tested first. Other content may leave no result either, and the
  // general message below would then hide the real reason.
  if (outcome.OtherContent) {
    std::fprintf(stderr, "client: the replay '%s' does not fit this content: %s\n", replayPath.c_str(),
                 outcome.Failure.c_str());
    return EXIT_BAD_CONTENT;
  }
  if (outcome.Result == nullptr) {
    std::fprintf(stderr, "client: the battle could not be built: %s\n", outcome.Failure.c_str());
    return EXIT_BAD_CONTENT;
  }
  // Tested before Verified so that a file that breaks off counts as damaged, with code 3, and not
  // as a battle that came out differently, with code 1.
  if (outcome.ReplayCut) {
    std::fprintf(stderr, "client: the replay '%s' is cut: %s\n", replayPath.c_str(), outcome.Failure.c_str());
    return EXIT_BAD_CONTENT;
  }
  if (!outcome.Verified) {
    std::fprintf(stderr, "client: the replay does not verify: %s\n", outcome.Failure.c_str());
    return EXIT_UNFINISHED;
  }
  // A replay's seed comes from its head, as args.seed is then only the default.
  return Report(args, outcome, descriptions.get(), mission->Uid, replay ? replay->rndSeed : args.seed, replayPath);
}

// Prints the battle's lines (and writes its JSON); the exit code.
int Report(const Arguments& args, const Trusted::PveBattleOutcome& outcome, const Common::Descriptions* descriptions,
           const std::string& mission, int32_t seed, const std::string& replayPath) {
  // Gathers what the outcome does not hold, so that the printed lines and the JSON work from the
  // same facts.
  ClientApp::ReportContext report;
  report.Descriptions = descriptions;
  report.Mission = mission;
  report.Seed = seed;
  report.ReplayPath = replayPath;
  // The tally as it stands now. main finishes the log later and prints its own closing line, which
  // can count errors that came after this one.
  if (gBattleLog != nullptr) report.Log = gBattleLog->Tally();
  report.ShowLogPath = args.verbose;
  std::string text;
  // The timeline comes before the result, so with --verbose the verdict and the table still stand
  // near the end of the output.
  if (args.verbose) text += ClientApp::TimelineLines(outcome);
  text += ClientApp::ResultLines(outcome, report) + ClientApp::UnitTable(outcome) +
          ClientApp::ClosingLines(outcome, report);
  std::fputs(text.c_str(), stdout);
  // Flushed before the JSON is written, so the lines are out even when that step fails.
  std::fflush(stdout);
  if (args.json) {
    std::string error;
    // A JSON that could not be written outweighs the battle's own end: the code is then 2 even
    // after a battle that ended, as the caller asked for a file that is not there.
    if (!ClientApp::WriteResultJson(*args.json, outcome, report, error)) {
      std::fprintf(stderr, "client: the result cannot be written to '%s': %s\n", args.json->c_str(), error.c_str());
      return EXIT_USAGE;
    }
  }
  // Finished tells whether the battle ended before its time limit, not who won it, so a defeat
  // also gives 0.
  return outcome.Finished ? EXIT_ENDED : EXIT_UNFINISHED;
}

}  // namespace

// --app into --frames DIR or a --window: the script read before the
// frames folder is made, then the run on its screen.
int RunAppWithScreen(Arguments& args, const ClientApp::AppOptions& options) {
  // Fills the screen's options from the arguments and hands over to RunAppOnScreen. Both the
  // script and the view options are checked first, and a fault in either returns code 2 before the
  // client starts.
  std::string error;
  ClientApp::AppScreenOptions screen;
  if (args.script) {
    auto script = std::make_shared<ClientApp::ScreenScript>();
    if (!script->Load(*args.script, error)) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return EXIT_USAGE;
    }
    // Without --script this stays unset and the screen is left to the person at the window; Parse
    // does not let --frames through without a script.
    screen.Script = std::move(script);
  }
  if (!App::View::CheckViewOptions(args.view, error)) return Usage(error);
  screen.FramesDir = args.view.FramesDir;
  screen.Window = args.view.Window;
  screen.Width = args.view.Width;
  screen.Height = args.view.Height;
  screen.Fps = args.view.Fps;
  screen.FontPath = args.view.FontPath;
  // Built from the build folder, because --content is refused together with --app.
  screen.ContentDir = (options.BuildFolder / "content").string();
  return ClientApp::RunAppOnScreen(options, screen);
}

// --serve relay|servers: a server as a process of its own.
int RunServeCommand(const Arguments& args, const char* argv0) {
  // Lives on the stack while the log keeps its address, so every way out of this function has to
  // pass the RemoveConsumer at its end. The catch below makes sure of that for exceptions from
  // RunServe.
  ClientApp::FaultsConsole console(stderr);
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  Shared::Log::AddConsumer(&console, true);
  // A failed registration is logged and the server still starts.
  if (!ClientApp::RegisterModels()) Shared::Log::e("client: the meta records did not all register");
  ClientApp::ServeOptions serve;
  // Both `serve` and `dataDir` are read without a test: main calls this only with --serve, and
  // Parse then demands --data-dir.
  serve.What = *args.serve;
  serve.BuildFolder = BuildFolder(argv0);
  serve.DataDir = *args.dataDir;
  // An option that was not given leaves the field alone, so the defaults are kept in ServeOptions
  // and are not repeated here.
  if (args.port) serve.Port = *args.port;
  if (args.transport) serve.Transport = *args.transport;
  if (args.relayControl) serve.RelayControl = *args.relayControl;
  if (args.coopPlayers) serve.CoopPlayers = *args.coopPlayers;
  if (args.battleSeconds) serve.BattleSeconds = *args.battleSeconds;
  serve.SyncCheck = args.syncCheck;
  if (args.host) serve.Host = *args.host;
  // The value that stands when RunServe throws, so a server that breaks down ends with 1 and not
  // with success.
  int exitCode = EXIT_UNFINISHED;
  try {
    exitCode = ClientApp::RunServe(serve);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "client: %s\n", e.what());
  }
  Shared::Log::RemoveConsumer(&console);
  return exitCode;
}

namespace {

// The process's pooled work ends at main's end, before statics go: what is
// queued runs (log lines, statistics reach their sinks) and no pool thread
// outlives main.
struct DefaultPoolShutdown {
  DefaultPoolShutdown() = default;
  // A copy would stop the pool from its own destructor, while main still needs it, so copying is
  // ruled out.
  DefaultPoolShutdown(const DefaultPoolShutdown&) = delete;
  DefaultPoolShutdown& operator=(const DefaultPoolShutdown&) = delete;
  // Put into a destructor so that it happens on every return from main, the early ones included.
  ~DefaultPoolShutdown() { Platform::Threading::ThreadPool::ShutdownDefault(); }
};

}  // namespace

// Parses the arguments and picks one job. Help, merge, server, self tests and the app return on
// their own; what remains is a grid or a battle, which share the set-up and the end below.
int main(int argc, char** argv) {
  // The first local of main and therefore the last one destroyed: the pool is stopped after the
  // other locals are gone.
  const DefaultPoolShutdown poolShutdown;
  Arguments args;
  // Parse has already printed the reason. The whole command line is read before --help is looked
  // at, so "--help --bogus" is still an error.
  if (const int code = Parse(argc, argv, args); code != 0) return code;
  if (args.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  // Works on finished shard files alone, so it needs neither the log set-up nor the model
  // registration that follow for other jobs.
  if (args.merge) return Devtools::BattleTests::RunMergeCommand(*args.merge, stdout, stderr);
  if (args.serve) return RunServeCommand(args, argv[0]);
  if (args.selftest) return RunSelfTests();
  if (args.app) {
    // The log, errors only, on stderr; stdout holds the run's lines.
    ClientApp::FaultsConsole console(stderr);
    // A lower level than in a grid run: warnings are left out here as well, and only errors reach
    // stderr.
    Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
    Shared::Log::AddConsumer(&console, true);
    int exitCode = EXIT_UNFINISHED;
    try {
      // Logged and not fatal: the run goes on and shows by its own result whether the records were
      // needed.
      if (!ClientApp::RegisterModels()) Shared::Log::e("client: the meta records did not all register");
      ClientApp::AppOptions options;
      options.Offline = args.offline;
      options.DataDir = args.dataDir;
      options.Reset = args.reset;
      options.BuildFolder = BuildFolder(argv[0]);
      // The tutorial's assets beside the build folder (<checkout>/build/<preset>),
      // for a player at a screen; the headless scripted player has none.
      if (args.view.Active()) {
        // Two levels up from the build folder, as for the grid presets in PlayGrid.
        options.TutorialFolder = options.BuildFolder.parent_path().parent_path() / "content" / "tutorial";
      }
      options.DevelopersBuild = args.developers;
      // When this is not set, the run starts its own offline servers or, with --offline, only the
      // host for configuration and bundles.
      if (args.servers) options.ServersFolder = *args.servers;
      if (args.queue) {
        // Parse accepts "pvp" and "coop" alone, so whatever is not "coop" here is "pvp".
        options.Queue = *args.queue == "coop" ? ClientApp::AppOptions::QueueFor::Coop : ClientApp::AppOptions::QueueFor::Pvp;
        // A battle in real time, its players found first.
        options.TimeLimitSeconds = 900.0;
        options.SyncCheck = args.syncCheck;
      }
      if (args.view.Active()) {
        // The same options go to both runs; only the one on a screen also needs the view's
        // arguments.
        exitCode = RunAppWithScreen(args, options);
      } else {
        exitCode = ClientApp::RunApp(options);
      }
    } catch (const std::exception& e) {
      // The exception ends here so that the steps below still run: the pool is drained and the
      // console removed before it goes out of scope.
      Shared::Log::wtf(e);
      exitCode = EXIT_UNFINISHED;
    }
    // Drained while the console still takes what the last work items log.
    Platform::Threading::ThreadPool::ShutdownDefault();
    // The console is local to this block, and the log must not keep its address once the block
    // ends.
    Shared::Log::RemoveConsumer(&console);
    std::fflush(stdout);
    return exitCode;
  }
  // Done here for a battle; the app on a screen makes the same check in RunAppWithScreen, after
  // its script has been read.
  if (std::string error; !App::View::CheckViewOptions(args.view, error)) return Usage(error);

  const bool grid = args.asyncTest || args.balance;
  // A run stopped by a signal leaves no half-written file behind.
  Platform::Files::TemporaryFiles::RemoveOnTermination();
  // Only the battle's lines on stdout. The battle's own log goes to the
  // client's log file; stderr holds the client's messages and, at the end,
  // a line counting the errors of that log. (A grid keeps its log on
  // stderr.)
  ClientApp::FaultsConsole console(stderr);
  // Stays empty for a grid. The grid branch at the end therefore returns before anything reads it.
  std::unique_ptr<ClientApp::BattleLog> battleLog;
  if (grid) {
    Shared::Log::SetLogFor(Shared::Log::Severity::WARN);
    Shared::Log::AddConsumer(&console, true);
  } else {
    battleLog = std::make_unique<ClientApp::BattleLog>();
    // Lets PlayBattle and Report reach the log without a parameter. It only borrows the object,
    // which stays owned by the variable above.
    gBattleLog = battleLog.get();
  }
  int exitCode = EXIT_ENDED;
  try {
    if (!ClientApp::RegisterModels()) Shared::Log::e("client: the meta records did not all register");
    const std::filesystem::path build = BuildFolder(argv[0]);
    // Both return an exit code for the failures they expect; the catch below is for those they let
    // through.
    exitCode = grid ? PlayGrid(args, build) : PlayBattle(args, build);
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
    std::fprintf(stderr, "client: %s\n", e.what());
    // An exception that reaches this point counts as bad content.
    exitCode = EXIT_BAD_CONTENT;
  }
  // Stopped before the log is finished, so that errors logged by the last work items are still in
  // the tally. The guard at the top of main makes the same call once more on the way out.
  Platform::Threading::ThreadPool::ShutdownDefault();
  std::fflush(stdout);
  if (grid) {
    // A grid has no battle log to finish, so it only takes its console out of the log and leaves.
    Shared::Log::RemoveConsumer(&console);
    return exitCode;
  }
  // Cleared before the log is finished and destroyed, so that the global does not point to an
  // object that is gone.
  gBattleLog = nullptr;
  const ClientApp::BattleLogTally tally = battleLog->Finish();
  // Asked after Finish, so a failure while writing the last lines is seen too. It is only
  // reported: the battle's exit code stays as it is.
  if (!battleLog->Failure().empty()) {
    std::fprintf(stderr, "client: the battle log cannot be written: %s\n", battleLog->Failure().c_str());
  }
  // One line per failed formula with its count, so a formula that fails on every tick does not
  // fill stderr.
  for (const ClientApp::FailedFormula& formula : tally.Formulas) {
    std::fprintf(stderr, "client: the formula '%s' failed %d times in the battle\n", formula.Formula.c_str(),
                 formula.Failures);
  }
  // An empty text means that there is nothing to report, and then no blank line is printed.
  if (const std::string closing = tally.ClosingLine(); !closing.empty()) std::fprintf(stderr, "%s\n", closing.c_str());
  // Errors in the battle's log do not change the code; a script that cares about them can read
  // them from the JSON document.
  return exitCode;
}
