#pragma once
// The example jobs that the CUPS tests print: their data, their keys from
// the main menu, and what they send between their pauses.
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "printing/print_rig.h"
#include "support/test_support.h"

namespace cups_test {

// How long the scheduler may take to pass a run's jobs to the devices.
inline constexpr auto kJobsTimeout = std::chrono::seconds(60);

// A printer that takes PDF as it is, its default media A4.
inline constexpr const char* kPdfPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFTEST.PPD"
*Manufacturer: "Test"
*Product: "(PDF test printer)"
*ModelName: "PDF test printer"
*ShortNickName: "PDF test printer"
*NickName: "PDF test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)PPD";

struct JobCase {
  const char* what;
  std::function<void(common::ControlRecord&)> settings;
  std::string keys;   // from the main menu to its end
  std::size_t parts;  // the job's parts between its pauses
};

inline const JobCase kLetterhead = {"letterhead", [](common::ControlRecord&) {}, "2\r0\r", 1};
// The form length goes ahead of the first pause as a job of its own.
inline const JobCase kPausedEnvelopes = {"envelopes from the merge file, a pause before each",
                                         [](common::ControlRecord& r) {
                                           r.MailSource = 1;
                                           r.MailLines = 2;
                                           r.PauseEach = true;
                                           r.EnvelopeSize = 4.125;
                                         },
                                         "3\r\r\r0\r", 3};
inline const JobCase kLabels = {"labels after two lineup labels",
                                [](common::ControlRecord& r) {
                                  r.LineupLabels = 1;
                                  r.LabelCount = 2;
                                  r.LabelSize = 1.5;
                                },
                                "4\rn\rY\r0\r", 3};

// The data of the example jobs, with two addresses in the merge file.
inline void WriteData(const testing_support::TempDir& dir, const JobCase& c) {
  using print_test::Lines;
  dir.Write("Quodline.def", print_test::ControlFileBytes(c.settings));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
  dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
  dir.Write("QUODLINE.ENV", Lines({"Jane Sample", "12 Printers Row"}));
  dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
  dir.Write("QUODLINE.MRG", Lines({"Ann Example", "1 Road", "Bob Example", "2 Lane"}));
}

// Each print job of the run as the spooler command got it: a command that
// keeps its input as the next numbered file.
inline std::vector<std::string> SpooledParts(const testing_support::TempDir& dir, const JobCase& c) {
  std::filesystem::create_directories(dir.Path() / "parts");
  const std::string parts = "'" + dir.File("parts") + "'";
  const testing_support::RunResult r = testing_support::RunHeadless(
      dir, {}, c.keys, {"QUODLINE_PRINTER=|cat >" + parts + "/$(ls " + parts + " | wc -l)"});
  EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
  std::vector<std::string> jobs;
  for (int n = 0; dir.Exists("parts/" + std::to_string(n)); ++n) jobs.push_back(dir.Read("parts/" + std::to_string(n)));
  return jobs;
}

// The page sizes of a PDF in points, width x height, in page order, joined
// by blanks.
inline std::string PageSizes(const std::string& pdf) {
  static const std::regex mediaBox(R"(/MediaBox \[ *0 +0 +([0-9.]+) +([0-9.]+) *\])");
  std::string sizes;
  for (auto m = std::sregex_iterator(pdf.begin(), pdf.end(), mediaBox); m != std::sregex_iterator(); ++m) {
    sizes += (sizes.empty() ? "" : " ") + (*m)[1].str() + "x" + (*m)[2].str();
  }
  return sizes;
}

}  // namespace cups_test
