/*
 * Turns the profile options of a command line into the profile and description texts a metafile is
 * written with. addProfileOptions binds the options, and after parsing checkProfileOptions
 * converts the texts to Latin-1 and checks them once for the whole command. chooseProfile then
 * runs for one metafile at a time, merging the checked texts with those of the picture and the
 * output's name. What the command line alone gets wrong is bad usage; what goes wrong only after
 * the merge is bad input.
 */
#include "tools/profile_options.h"

#include <filesystem>
#include <utility>

#include "reader/utf8.h"
#include "scene/latin1.h"
#include "tools/failure.h"
#include "tools/output_file.h"

namespace cgmtool {

namespace {

std::string profileHelp() {
    std::string help;
    for (const cgmhost::NamedProfile& profile : cgmhost::namedProfiles())
        help += (help.empty() ? "" : "; ") + std::string(profile.name) + ": " + profile.summary;
    return help;
}

[[noreturn]] void failUsage(const std::string& message) { throw Failure{kBadUsage, message}; }

std::string toLatin1(const std::string& option, const std::string& text) {
    const cgmscene::Latin1Text latin1 = cgmscene::utf8ToLatin1(text);
    if (latin1.ok) return latin1.bytes;
    // The order matters: offending is consulted only once malformed text is ruled out, and U+0000
    // gets its own message because there is nothing visible to quote.
    if (latin1.malformed) failUsage(option + ": is not UTF-8 text");
    if (latin1.offending == 0) failUsage(option + ": contains the character U+0000");
    failUsage(option + ": \"" + cgmread::utf8Of(latin1.offending) + "\" (" + cgmscene::codePointName(latin1.offending) +
              ") is not in ISO 8859-1 (Latin-1), the character set of the metafile");
}

void refuseWithoutClaim(const cgmhost::NamedProfile& profile, const std::string& option) {
    if (profile.claim != cgmhost::kNoClaim) return;
    failUsage(option + " needs --profile " + cgmhost::describingProfileNames() + "; the " + profile.name +
              " profile writes no profile description");
}

void refuseIcnOutsideS1000d(const cgmhost::NamedProfile& profile) {
    if (profile.claim == CGM_CLAIM_S1000D) return;
    failUsage(std::string("--icn needs --profile s1000d; the ") + profile.name +
              " profile names the metafile by its metafile name");
}

// An S1000D file is named after its ICN: the output's name, when it is
// one, is the ICN unless another is given.
cgmhost::ClaimDetails icnOfOutput(const ChosenProfile& chosen, const std::string& output) {
    cgmhost::ClaimDetails details;
    if (chosen.profile->claim != CGM_CLAIM_S1000D || output.empty() || isStandardOutput(output)) return details;
    // "out/ICN-ABC.cgm" gives the stem "ICN-ABC"; only the last extension is dropped.
    const std::string stem = std::filesystem::path(output).stem().string();
    const cgmscene::Latin1Text latin1 = cgmscene::utf8ToLatin1(stem);
    // A name that is no ICN is no error here, since nobody offered it as one: the details go back
    // empty and the description is built without it.
    if (!stem.starts_with("ICN-") || !latin1.ok) return details;
    for (const cgmhost::ClaimField& field : cgmhost::claimFields()) {
        // The ICN's entry in the field table is recognised by its member pointer, and its own
        // check decides whether the stem will do.
        if (field.text == &cgmhost::ClaimDetails::icn && cgmhost::claimFieldProblem(field, latin1.bytes).empty())
            details.icn = latin1.bytes;
    }
    return details;
}

// The tool's own Source, the output's ICN, then the picture's texts, then
// the command line's.
cgmhost::ClaimDetails layered(const ChosenProfile& chosen, const cgmhost::ClaimDetails& own,
                              const cgmhost::ClaimDetails& named = {}) {
    cgmhost::ClaimDetails details;
    // Later layers win, so the order of these calls is the precedence. With an output ICN-A.cgm, a
    // picture that gives ICN-B and --icn ICN-C, the result is ICN-C; without --icn it is ICN-B.
    details.source = cgmhost::toolSource();
    details.takeOver(named);
    details.takeOver(own);
    details.takeOver(chosen.given);
    return details;
}

}  // namespace

// The options object is held by reference until parsing is over, so it must outlive the command's
// parse. Each description option comes from the field table, so a new field there gets its option
// without a change here.
void addProfileOptions(CLI::App& command, ProfileOptions& options) {
    command.add_option("--profile", options.profile, profileHelp())->check(CLI::IsMember(cgmhost::profileNames()));
    for (const cgmhost::ClaimField& field : cgmhost::claimFields()) {
        // The callback keeps a copy of the member pointer, not the loop's reference. An option
        // that is not given leaves its member without a value, which later code tells apart from a
        // given text.
        std::optional<std::string> cgmhost::ClaimDetails::*text = field.text;
        command
            .add_option_function<std::string>(
                std::string("--") + field.name,
                [&options, text](const std::string& value) { options.given.*text = value; }, field.help)
            ->type_name(field.form);
    }
}

ChosenProfile checkProfileOptions(const ProfileOptions& options) {
    ChosenProfile chosen{cgmhost::findProfile(options.profile), {}};
    if (chosen.profile == nullptr) failUsage("--profile: no profile \"" + options.profile + "\"");
    for (const cgmhost::ClaimField& field : cgmhost::claimFields()) {
        const std::optional<std::string>& given = options.given.*field.text;
        if (!given) continue;
        const std::string option = std::string("--") + field.name;
        // The ICN has the narrower rule: it needs the S1000D claim, while the other fields accept
        // a profile with any claim.
        if (field.text == &cgmhost::ClaimDetails::icn)
            refuseIcnOutsideS1000d(*chosen.profile);
        else
            refuseWithoutClaim(*chosen.profile, option);
        // Conversion comes before the field check, which therefore judges the Latin-1 bytes that
        // are kept in chosen; options.given stays in UTF-8.
        const std::string text = toLatin1(option, *given);
        const std::string problem = cgmhost::claimFieldProblem(field, text);
        if (!problem.empty()) failUsage(option + ": " + problem);
        chosen.given.*field.text = text;
    }
    // A trial run with no picture texts and no output name: a description that the command line
    // alone makes unacceptable is reported as bad usage.
    if (chosen.profile->claim != cgmhost::kNoClaim) {
        const std::string problem = cgmhost::descriptionProblem(chosen.profile->claim, layered(chosen, {}));
        if (!problem.empty()) failUsage(problem);
    }
    return chosen;
}

// Only an ICN typed with --icn counts; one taken from an output's name is never in chosen.given.
// With 2 metafiles and made "2 scenes were given", the message ends "but 2 scenes were given".
void refuseSharedIcn(const ChosenProfile& chosen, size_t metafiles, const std::string& made) {
    if (!chosen.given.icn || metafiles <= 1) return;
    failUsage("--icn names the one metafile it is the ICN of, but " + made);
}

cgmhost::ProfileChoice chooseProfile(const ChosenProfile& chosen, const cgmhost::ClaimDetails& own,
                                     const std::string& output) {
    // Without a claim there is no description to fill, so the picture's texts and the output's
    // name are ignored.
    if (chosen.profile->claim == cgmhost::kNoClaim) return cgmhost::ProfileChoice(*chosen.profile);
    cgmhost::ClaimDetails details = layered(chosen, own, icnOfOutput(chosen, output));
    const std::string problem = cgmhost::descriptionProblem(chosen.profile->claim, details);
    if (!problem.empty()) throw Failure{kBadInput, problem};
    return cgmhost::ProfileChoice(*chosen.profile, std::move(details));
}

}  // namespace cgmtool
