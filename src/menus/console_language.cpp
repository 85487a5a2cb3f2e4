// Commands of the localisation: which language the labels read now.

#include "console/console.h"
#include "menus/text_manager.h"

namespace muatan {

// Adds the check that the labels' table is in a given language. The name must match exactly, case
// included. A wrong argument is an Error and another language a Fail, so a mistyped script line
// stands apart from an unmet expectation.
void AddLanguageCommands(Console& console) {
  console.AddExpectation("language", "language English|Indonesia (the table the labels read now)",
                         [](Console& c, const ConsoleArgs& a) {
                           if (a.size() != 1 || (a[0] != "English" && a[0] != "Indonesia"))
                             return ConsoleResult::Error("usage: expect language English|Indonesia");
                           const std::string& found = TextTable::Of(c.GetEngine()).Language();
                           if (found == a[0]) return ConsoleResult::Ok();
                           return ConsoleResult::Fail("expected language " + a[0] + ", found " +
                                                      (found.empty() ? std::string("none loaded") : found));
                         });
}

}  // namespace muatan
