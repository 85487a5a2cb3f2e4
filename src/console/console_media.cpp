// Sound and the data directory: how often a clip was started, the pitch a voice plays at,
// whether a file is there, and the list of voices the headless output recorded.

#include <cmath>
#include <ostream>

#include "console/console.h"
#include "console/console_values.h"
#include "engine/audio.h"
#include "media/data_directory.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// CLIP is a clip's asset name, or @CLASS.FIELD naming a clip field of a live script.
bool ClipName(Console& c, const std::string& word, std::string& name, std::string& error) {
  if (!word.starts_with("@")) {
    name = word;
    return !name.empty();
  }
  // ReadField wants CLASS.FIELD, so the @ is dropped first: @Door.openClip is looked up as
  // Door.openClip. Its own error text is passed on unchanged.
  FieldView view;
  if (!c.ReadField(std::string_view(word).substr(1), view, error)) return false;
  // Exactly one asset name is required, since the caller counts the starts of a single clip; a
  // field holding several names, or none, ends here with an error.
  if (view.kind != FieldView::Kind::Assets || view.assetNames.size() != 1) {
    error = word.substr(1) + " does not name one clip";
    return false;
  }
  name = view.assetNames.front();
  return true;
}

}  // namespace

void AddMediaCommands(Console& console) {
  console.AddExpectation("played", "played CLIP N   (CLIP: a clip name or @CLASS.FIELD; started N times in all)",
                         [](Console& c, const ConsoleArgs& a) {
                           long long want;
                           if (a.size() != 2 || !Console::ParseInt(a[1], want) || want < 0)
                             return R::Error("usage: expect played CLIP N");
                           std::string name, error;
                           if (!ClipName(c, a[0], name, error)) return R::Fail(error);
                           const int found = c.GetEngine().Audio().TimesStarted(name);
                           if (found == want) return R::Ok();
                           return R::Fail("expected clip \"" + name + "\" started " + a[1] + " times, found " +
                                          std::to_string(found));
                         });
  console.AddExpectation(
      "pitch", "pitch PATH [OP] VALUE [TOLERANCE]   (the pitch the node's AudioSource plays at now; tolerance 0.01 unless given)",
      [](Console& c, const ConsoleArgs& a) {
        // The operator is optional, so the second word decides where the value stands. In "Door >=
        // 1.2 0.05" the value is word 2 and the tolerance word 3; in "Door 1.2" the value is word
        // 1.
        const bool op = a.size() >= 2 && IsCompareOp(a[1]);
        const size_t value = op ? 2 : 1;
        double want = 0, tolerance = 0.01;
        // The count is tested first, so a[value] is read only when it exists. value + 2 words
        // means a tolerance was given; both numbers must lie within the range up to kMaxPitch.
        if (a.size() < value + 1 || a.size() > value + 2 || !Console::ParseFloatIn(a[value], 0, kMaxPitch, want) ||
            (a.size() == value + 2 && !Console::ParseFloatIn(a[value + 1], 0, kMaxPitch, tolerance)))
          return R::Error("usage: expect pitch PATH [OP] VALUE [TOLERANCE]");
        std::string error;
        SceneNode* node = c.ResolvePath(a[0], error);
        if (!node) return R::Fail(error);
        const AudioSource* source = node->Get<AudioSource>();
        if (!source) return R::Fail(node->Path() + " has no AudioSource");
        // Without a headless output nothing can be compared, so this is an Error, whereas a silent
        // node below is a Fail: the test ran and the expectation did not hold.
        const HeadlessAudio* headless = c.GetEngine().Audio().Headless();
        if (!headless) return R::Error("the sound goes to a device that keeps no record");
        const std::optional<VoiceSettings> voice = headless->Playing(c.GetEngine().Audio().MainVoice(*source));
        if (!voice) return R::Fail("nothing plays on " + node->Path());
        // Equality, and the equal part of <= and >=, within the tolerance.
        const double found = voice->pitch;
        const std::string_view how = op ? std::string_view(a[1]) : "";
        // With value 1 and tolerance 0.01, a pitch of 1.005 passes for no operator, for <=, >= and
        // >, but not for < or !=. The exact flag keeps CompareNumbers from adding its own
        // tolerance, and != is settled before the ends_with test because it too ends in =.
        const bool near = std::abs(found - want) <= tolerance;
        const bool held = how.empty() ? near
                          : how == "!=" ? !near
                                        : CompareNumbers(found, how, want, true) || (near && how.ends_with('='));
        if (held) return R::Ok();
        return R::Fail("the voice on " + node->Path() + " plays at pitch " + std::to_string(found));
      });
  console.AddExpectation("file", "file PATH exists|absent   (PATH relative to the data directory)",
                         [](Console& c, const ConsoleArgs& a) {
                           if (a.size() != 2 || (a[1] != "exists" && a[1] != "absent"))
                             return R::Error("usage: expect file PATH exists|absent");
                           // A lookup that could not be made is an Error, kept apart from the
                           // answer that the file is absent.
                           Result<bool> there = c.GetEngine().DataFiles().Exists(a[0]);
                           if (!there) return R::Error(there.Error());
                           // a[1] is one of two words by now, so comparing two booleans covers
                           // both cases: an absent file and the word absent give false == false,
                           // which is Ok.
                           if (*there == (a[1] == "exists")) return R::Ok();
                           return R::Fail("expected " + a[0] + " " + a[1] + ", found it " +
                                          (*there ? "exists" : "absent"));
                         });
  console.AddPrintTopic("plays", "plays   (every voice started: frame, clip, volume, pitch, loop)",
                        [](Console& c, const ConsoleArgs& a) {
                          if (!a.empty()) return R::Error("usage: print plays");
                          const HeadlessAudio* headless = c.GetEngine().Audio().Headless();
                          if (!headless) return R::Error("the sound goes to a device that keeps no record");
                          for (const PlayRecord& p : headless->Plays())
                            c.Out() << "frame " << p.frame << " " << p.clip << " volume " << p.volume
                                    << " pitch " << p.pitch << (p.loop ? " loop" : "") << "\n";
                          return R::Ok();
                        });
}

}  // namespace muatan
