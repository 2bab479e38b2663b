/*
 * Reads the long options of a command-line job into a CommandRun and words the progress of such a
 * job. ParseCommandRun checks each value as it meets it and the combinations once all arguments
 * are read. ProgressLine keeps the newest counts beside those last written, and by comparing them
 * decides when a new line is due. ProgressText builds the wording from the counts alone.
 */
#include "main/command_run.h"

#include <string_view>

namespace mainprog {
namespace {

// Without a terminal, a progress line every so many forms.
constexpr int kPlainLineEvery = 100;

// The highest form number a range takes.
constexpr int kLastForm = 999'999'999;

struct JobOption {
  std::string_view option;
  printing::FormKind kind;
};

constexpr JobOption kJobOptions[] = {
    {"--letterheads", printing::FormKind::kLetterhead},
    {"--envelopes", printing::FormKind::kEnvelope},
    {"--labels", printing::FormKind::kLabel},
};

// A count of digits only, from least to most; none otherwise.
std::optional<int> CountFrom(std::string_view text, int most, int least = 1) {
  // Nine digits reach at most 999,999,999, so the sum below cannot overflow an int. Leading zeros
  // count as digits too: "0000000001" is refused for its length.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

// False has two meanings, told apart by error: set, a second job was asked for, even the same one
// again; untouched, the word is no job option.
bool TakeJob(std::string_view arg, CommandRun& run, std::string& error) {
  for (const JobOption& option : kJobOptions) {
    if (option.option != arg) continue;
    if (run.job) {
      error = "only one of --letterheads, --envelopes and --labels in a run";
      return false;
    }
    run.job = option.kind;
    return true;
  }
  return false;
}

}  // namespace

// The caller must pass an empty error, because a text already in it would make an unknown word
// look like a failure of TakeJob. On false, run may be partly filled. An option given twice keeps
// its last value.
bool ParseCommandRun(const std::vector<std::string>& args, CommandRun& run, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Every option whose branch reads args[++i] must be listed here, since this test is what keeps
    // that read inside the arguments.
    const bool valued = arg == "--copies" || arg == "--printer" || arg == "--from" || arg == "--to" ||
                        arg == "--forms-per-job" || arg == "--wait";
    if (valued && i + 1 == args.size()) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    if (arg == "--copies") {
      const std::optional<int> copies = CountFrom(args[++i], kMostCopies);
      if (!copies) {
        error = "--copies takes a count from 1 to 1000000, not \"" + args[i] + "\"";
        return false;
      }
      run.copies = *copies;
    } else if (arg == "--from" || arg == "--to") {
      const std::optional<int> form = CountFrom(args[++i], kLastForm);
      if (!form) {
        error = std::string(arg) + " takes a form number from 1 on, not \"" + args[i] + "\"";
        return false;
      }
      (arg == "--from" ? run.range.first : run.range.last) = *form;
    } else if (arg == "--forms-per-job") {
      run.formsPerJob = platform::FormsPerJobFrom(args[++i]);
      // This asks whether there is a value, not whether it is zero, so a count of 0 is accepted.
      if (!run.formsPerJob) {
        error = "--forms-per-job takes a count from 0 to 1000000, not \"" + args[i] + "\"";
        return false;
      }
    } else if (arg == "--wait") {
      const std::optional<int> minutes = CountFrom(args[++i], kMostWaitMinutes, 0);
      if (!minutes) {
        error = "--wait takes minutes from 0 to " + std::to_string(kMostWaitMinutes) + ", not \"" + args[i] + "\"";
        return false;
      }
      run.waitMinutes = *minutes;
    } else if (arg == "--printer") {
      run.printerSpec = args[++i];
      run.printer = platform::ChoiceFromSpec(run.printerSpec);
      if (!run.printer) {
        error = "--printer cannot print on \"" + args[i] + "\"";
        return false;
      }
    } else if (!TakeJob(arg, run, error)) {
      // No error means the word is simply not known here; it is passed on in its order.
      if (!error.empty()) return false;
      run.rest.push_back(args[i]);
    }
  }
  // Checked after the loop so that the job option may stand anywhere. A first form of 1 and a last
  // form of 0 count as no range, while "--wait 0" is a value and does need a job. The printer is
  // not part of this check.
  const bool ranged = run.range.first > 1 || run.range.last > 0;
  if ((run.copies > 0 || ranged || run.formsPerJob || run.waitMinutes) && !run.job) {
    error = "--copies, --from, --to, --forms-per-job and --wait need --letterheads, --envelopes or --labels";
    return false;
  }
  // A last form of 0 means no end was given. Equal ends are allowed: "--from 5 --to 5" is one
  // form.
  if (run.range.last > 0 && run.range.last < run.range.first) {
    error = "--to is before --from";
    return false;
  }
  return true;
}

std::string Grouped(int count) {
  std::string digits = std::to_string(count);
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 at
  // position 4, then 1,234,567 at position 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

namespace {

// ", job 7 of 20": the job of the cut run that holds the form reached; none
// before the range's first form.
std::string JobOfForm(const ProgressPlan& plan, int form) {
  // With forms 101 to 400 cut into jobs of 50, form 150 gives 49 / 50 + 1 = job 1, form 151 gives
  // job 2, and the last form gives 299 / 50 + 1 = 6 jobs.
  if (plan.formsPerJob <= 0 || form < plan.firstForm) return "";
  const auto jobOf = [&plan](int f) { return (f - plan.firstForm) / plan.formsPerJob + 1; };
  std::string text = ", job " + Grouped(jobOf(form));
  if (plan.lastForm >= plan.firstForm) text += " of " + Grouped(jobOf(plan.lastForm));
  return text;
}

}  // namespace

std::string ProgressText(printing::FormKind kind, const ProgressCounts& counts) {
  std::string text = printing::FormNoun(kind, 2) + " " + Grouped(counts.forms);
  if (counts.plan.lastForm > 0) text += " of " + Grouped(counts.plan.lastForm);
  text += JobOfForm(counts.plan, counts.forms);
  if (counts.followed) text += ", " + Grouped(counts.completed) + " completed";
  return text;
}

void ProgressLine::Counted(int forms) {
  // Stored even when nothing is written, so that End can still show the forms since the last plain
  // line.
  last_.forms = forms;
  if (rewritten_ || forms % kPlainLineEvery == 0) Write();
}

void ProgressLine::Followed(int completed) {
  // Must be worked out before the new count replaces the old one. A first reading of 0 completed
  // forms therefore adds no plain line, though a rewritten line gains ", 0 completed".
  const bool more = completed != last_.completed;
  last_.followed = true;
  last_.completed = completed;
  if (last_ != written_ && (rewritten_ || more)) Write();
}

void ProgressLine::End() {
  // A plain run of 250 forms has lines at 100 and 200 and gets its 250 here; one of 200 gets no
  // second line. writtenOnce_ covers a run whose counts still equal the untouched written_.
  if (!writtenOnce_ || written_ != last_) Write();
  if (rewritten_) out_ << '\n';
  out_.flush();
}

void ProgressLine::Write() {
  const std::string text = ProgressText(kind_, last_);
  if (rewritten_) {
    // The carriage return goes back to the start of the line and the escape sequence clears what a
    // longer text left behind. No line end follows, so the flush below is what brings it to the
    // screen.
    out_ << '\r' << text << "\x1b[K";
  } else {
    out_ << text << '\n';
  }
  out_.flush();
  written_ = last_;
  writtenOnce_ = true;
}

}  // namespace mainprog
