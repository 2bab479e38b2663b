/*
 * Builds the text that tells how a run's CUPS jobs stand and the command that prints one job's
 * forms again. NotCompletedLines makes a line for each job left over out of JobName, Standing and
 * ReprintCommand, while AllCompletedLine and NotFollowedLine word the other two outcomes. The
 * functions keep no state and write nothing themselves; they return strings for the caller to
 * show.
 */
#include "main/job_report.h"

#include <string_view>

namespace mainprog {
namespace {

struct JobWord {
  printing::FormKind kind;
  std::string_view option;
};

constexpr JobWord kJobWords[] = {
    {printing::FormKind::kLetterhead, "--letterheads"},
    {printing::FormKind::kEnvelope, "--envelopes"},
    {printing::FormKind::kLabel, "--labels"},
};

// A kind that has no row in the table, such as kLogo, gives an empty view.
std::string_view JobOptionOf(printing::FormKind kind) {
  for (const JobWord& word : kJobWords) {
    if (word.kind == kind) return word.option;
  }
  return {};
}

// Plain ASCII ranges, so the locale has no say, and the bytes of a UTF-8 character count as unsafe
// and put the word in quotes.
bool ShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:,=+@%").find(c) != std::string_view::npos;
}

// A word as a shell takes it back unchanged: in single quotes unless every
// character is safe, a quote inside written as '\''.
std::string ShellWord(std::string_view word) {
  // An empty word starts out unsafe and comes back as '', since a shell would drop it without
  // quotes.
  bool safe = !word.empty();
  for (const char c : word) safe = safe && ShellSafe(c);
  if (safe) return std::string(word);
  std::string quoted = "'";
  // The word it's becomes 'it'\''s': the quotes close, an escaped quote follows, and the quotes
  // open again.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Forms 501 to 1000 give "501-1000"; a job of one form gives just "7", not "7-7".
std::string Range(const printing::HandedJob& job) {
  return std::to_string(job.firstForm) + (job.lastForm != job.firstForm ? "-" + std::to_string(job.lastForm) : "");
}

// "CUPS job 12 (labels 501-1000 on pool)".
std::string JobName(printing::FormKind kind, const printing::HandedJob& job) {
  return "CUPS job " + std::to_string(job.id) + " (" + printing::FormNoun(kind, printing::FormsOf(job)) + " " +
         Range(job) + " on " + job.queue + ")";
}

// A job cancelled or aborted is gone; one stopped or held may still print.
bool StillInCups(platform::CupsJobState state) {
  // kUnknown counts as gone too, so no cancel command is offered for such a job.
  return state != platform::CupsJobState::kCancelled && state != platform::CupsJobState::kAborted &&
         state != platform::CupsJobState::kUnknown;
}

// A reason given with the status wins over the general wording; without one, a state other than
// kProcessing is told as waiting.
std::string Standing(const platform::CupsJobStatus& status) {
  if (!status.reason.empty()) return status.reason;
  if (status.state != platform::CupsJobState::kProcessing) return "still waiting in CUPS";
  return "still printing" + (status.printer.empty() ? "" : " on " + status.printer);
}

}  // namespace

// run.job must be set, as it is dereferenced unchecked. With no other words and no printer given,
// two copies of labels 501 to 1000 give "quodline --labels --copies 2 --from 501 --to 1000"; a
// copy count of 0 leaves the option out.
std::string ReprintCommand(const CommandRun& run, const printing::HandedJob& job) {
  std::string command = "quodline";
  for (const std::string& word : run.rest) command += " " + ShellWord(word);
  command += " " + std::string(JobOptionOf(*run.job));
  if (run.copies > 0) command += " --copies " + std::to_string(run.copies);
  if (run.printer) command += " --printer " + ShellWord(run.printerSpec);
  return command + " --from " + std::to_string(job.firstForm) + " --to " + std::to_string(job.lastForm);
}

std::vector<std::string> NotCompletedLines(const CommandRun& run, const std::vector<printing::FollowedJob>& left) {
  std::vector<std::string> lines;
  for (const printing::FollowedJob& job : left) {
    const std::string again = ReprintCommand(run, job.job);
    const std::string how = StillInCups(job.status.state)
                                ? "; cancel it (cancel " + std::to_string(job.job.id) + ") before printing them again: "
                                : "; print them again: ";
    lines.push_back(JobName(*run.job, job.job) + " did not complete: " + Standing(job.status) + how + again);
  }
  return lines;
}

// Does not check the states itself: the caller must know that nothing is left over.
std::string AllCompletedLine(printing::FormKind kind, const std::vector<printing::FollowedJob>& followed) {
  const int forms = printing::CompletedForms(followed);
  const std::string jobs = followed.size() == 1 ? " job, " : " jobs, ";
  return "Every job completed in CUPS: " + std::to_string(followed.size()) + jobs + std::to_string(forms) + " " +
         printing::FormNoun(kind, forms);
}

std::string NotFollowedLine(const std::string& why) { return "CUPS cannot be asked how the jobs stand: " + why; }

}  // namespace mainprog
