#include "cli/dialog_answers.h"

#include <string>

#include "cli/plugin_list.h"
#include "commands/c_playnsf.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "state/catalogue.h"

namespace cli {
namespace {

using ui::terminal::Ask;
using ui::terminal::Stop;
using ui::terminal::TerminalBackend;

void AnswerPrompt(TerminalBackend& backend, ui::Window w) {
    std::string answer;
    // No answer means cancel, so the command sees what a user's Cancel gives.
    if (!backend.Take(Ask::Text, ui::GetText(w, prompt_ids::kQuestion), &answer)) {
        ui::UserClick(w, prompt_ids::kCancel);
        return;
    }
    ui::UserSetText(w, prompt_ids::kAnswer, answer);
    ui::UserClick(w, prompt_ids::kOk);
}

void AnswerPluginSelector(TerminalBackend& backend, ui::Window w) {
    using namespace plugin_ids;
    // The selector opens on a category of the type it was asked for.
    const int shown = ui::ListSelection(w, kCategories);
    if (shown < 0 || shown >= static_cast<int>(Plugins.size()) || !Plugins[shown])
        throw Stop(ui::terminal::kUsageExit, "the plugin selector shows no category");
    const int type = Plugins[shown]->type;
    // Only dump plugins may come from any category of their type; the others from the one shown.
    const int only = ui::IsEnabled(w, kCategories) ? -1 : shown;
    std::string given;
    // A plugin typed on the terminal that --plugin would refuse is asked again.
    auto rule = [type, only](const std::string& typed) {
        PluginRef unused;
        std::string error;
        return ResolvePlugin(typed, type, only, &unused, &error) ? std::string() : error;
    };
    if (!backend.Take(Ask::Choice, "Select a plugin...\n" + SelectorListing(type, only), &given,
                      rule)) {
        ui::UserClick(w, kCancel);
        return;
    }
    PluginRef ref;
    std::string error;
    if (!ResolvePlugin(given, type, only, &ref, &error))
        throw Stop(ui::terminal::kUsageExit, "--plugin " + given + ": " + error);
    if (only < 0 && ui::ListSelection(w, kCategories) != ref.category)
        ui::UserSelect(w, kCategories, ref.category);
    if (ui::ListSelection(w, kPlugins) != ref.row) ui::UserSelect(w, kPlugins, ref.row);
    backend.Out("Plugin: " + Describe(ref));
    ui::UserClick(w, kOk);
}

void PlayNsf(TerminalBackend& backend, std::optional<int> song, ui::Window w) {
    using namespace nsf_ids;
    if (song && *song != nsf::NSF_cursong) {
        // The player resets the console and plays it, as after the user's Next.
        if (!PlaySong(w, static_cast<uint8_t>(*song))) return;  // its box has been shown
    }
    std::string what = "Playing song " + ui::GetText(w, kSong) + " of " + ui::GetText(w, kTotal);
    const std::string title = ui::GetText(w, kName);
    const std::string artist = ui::GetText(w, kArtist);
    if (!title.empty()) what += ": " + title;
    if (!artist.empty()) what += " - " + artist;
    backend.Out(what);
    backend.WaitForUser(what, true);
    ui::UserClick(w, kExit);
}

}  // namespace

void AnswerCommonDialogs(TerminalBackend& backend) {
    auto prompt = [&backend](ui::Window w) { AnswerPrompt(backend, w); };
    backend.HandleModal(prompt_ids::kShort, prompt);
    backend.HandleModal(prompt_ids::kLong, prompt);
    backend.HandleModal(plugin_ids::kResource,
                        [&backend](ui::Window w) { AnswerPluginSelector(backend, w); });
}

// The song is captured by value because the handler runs after this function has returned; the
// backend is held by reference and must still exist then.
void AnswerNsfPlayer(TerminalBackend& backend, std::optional<int> song) {
    backend.HandleModal(nsf_ids::kResource,
                        [&backend, song](ui::Window w) { PlayNsf(backend, song, w); });
}

}  // namespace cli
