/*
 * Keeps the callbacks the localization layer installs and answers text requests through them, with
 * a fallback for each one that is not installed. All state sits in one process-wide Localizer
 * behind a single mutex, apart from an atomic count of language changes. Callbacks are copied
 * under the lock and run after it is released, so they may call back into these functions.
 * Localize also remembers which term gave a text, and TermOfText reads that back until the lookup
 * is replaced.
 */
#include "client/app/hooks/Texts.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "log/Log.h"

namespace Client::Hooks {

namespace {

struct Localizer {
  std::mutex Lock;
  std::function<std::string(std::string_view)> Lookup;
  std::function<std::string(std::string_view, int64_t)> Count;
  std::function<std::string(int64_t)> Number;
  std::function<bool(std::string_view)> Known;
  // The terms told missing (language, newline, term) since the lookup last
  // changed.
  std::set<std::string, std::less<>> Told;
  std::function<void(std::string_view, std::string_view)> Listener;
  // What Localize gave, text to term.
  std::map<std::string, std::string, std::less<>> Given;
  std::atomic<uint64_t> Generation{0};
};

// Texts a term gave are remembered up to this many (the tables hold about
// a thousand terms a language).
constexpr size_t MAX_GIVEN = 16384;

// Allocated once and never deleted, so texts can still be asked for while other static objects are
// being destroyed.
Localizer& TheLocalizer() {
  static Localizer* localizer = new Localizer();
  return *localizer;
}

}  // namespace

std::string Localize(std::string_view term) {
  std::function<std::string(std::string_view)> lookup;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    lookup = l.Lookup;
  }
  if (!lookup) return "!&?[" + std::string(term) + "]?&!";
  std::string text = lookup(term);
  // Empty and untranslated results are not remembered. When two terms give the same text the later
  // one wins; once MAX_GIVEN texts are held, new texts are left out but held ones can still change
  // their term.
  if (!text.empty() && text.rfind("!&?[", 0) != 0) {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    const auto it = l.Given.find(text);
    if (it != l.Given.end()) {
      if (it->second != term) it->second.assign(term);
    } else if (l.Given.size() < MAX_GIVEN) {
      l.Given.emplace(text, std::string(term));
    }
  }
  return text;
}

std::optional<std::string> TermOfText(std::string_view text) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  const auto it = l.Given.find(text);
  if (it == l.Given.end()) return std::nullopt;
  return it->second;
}

// A new lookup starts without memory: missing terms are logged again, and TermOfText finds nothing
// until Localize has run.
void SetLocalizer(std::function<std::string(std::string_view)> localizer) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Lookup = std::move(localizer);
  l.Told.clear();
  l.Given.clear();
}

std::string Untranslated(std::string_view term, std::string_view language) {
  bool tell = false;
  std::function<void(std::string_view, std::string_view)> listener;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    // insert reports true only for the first call with this pair. The newline keeps the two parts
    // distinct, so "a" with "bc" and "ab" with "c" stay separate keys.
    tell = l.Told.insert(std::string(language) + '\n' + std::string(term)).second;
    if (tell) listener = l.Listener;
  }
  if (tell) Shared::Log::w("Localization: the term '{0}' has no text in {1}", std::string(term), std::string(language));
  if (listener) listener(term, language);
  return "!&?[" + std::string(term) + "]?&!";
}

void SetUntranslatedListener(std::function<void(std::string_view term, std::string_view language)> listener) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Listener = std::move(listener);
}

bool HasLocalizer() {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  return static_cast<bool>(l.Lookup);
}

std::string ReplaceArgument(std::string text, int32_t index, std::string_view value) {
  const std::string placeholder = "{" + std::to_string(index) + "}";
  // The search resumes behind the inserted value, so a value that itself contains the placeholder
  // is not replaced again: "{0}!" with the value "{0}" ends after one step.
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

bool IsUnknownTerm(std::string_view term) {
  std::function<bool(std::string_view)> known;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    known = l.Known;
  }
  return known && !known(term);
}

void SetTermKnown(std::function<bool(std::string_view)> known) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Known = std::move(known);
}

std::string LocalizeCount(std::string_view term, int64_t count) {
  std::function<std::string(std::string_view, int64_t)> lookup;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    lookup = l.Count;
  }
  if (lookup) return lookup(term, count);
  // With the text "{0} heroes", count 12 and no formatter this gives "12 heroes".
  return ReplaceArgument(Localize(term), 0, FormatNumber(count));
}

void SetCountLocalizer(std::function<std::string(std::string_view, int64_t)> localizer) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Count = std::move(localizer);
}

std::string FormatNumber(int64_t value) {
  std::function<std::string(int64_t)> format;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    format = l.Number;
  }
  return format ? format(value) : std::to_string(value);
}

void SetNumberFormatter(std::function<std::string(int64_t)> formatter) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Number = std::move(formatter);
}

Shared::Event<>& LanguageChanged() {
  static Shared::Event<>* event = new Shared::Event<>();
  return *event;
}

void RaiseLanguageChanged() {
  // Counted before the event goes out, so a handler that reads TextsGeneration already sees the
  // new number. Relaxed order keeps the count atomic but publishes no other data with it.
  TheLocalizer().Generation.fetch_add(1, std::memory_order_relaxed);
  LanguageChanged().Invoke();
}

uint64_t TextsGeneration() { return TheLocalizer().Generation.load(std::memory_order_relaxed); }

}  // namespace Client::Hooks
