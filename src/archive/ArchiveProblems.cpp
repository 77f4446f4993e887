/*
 * Records an archive's problems as they are found. Add counts each one, keeps the first kKept of
 * each severity tagged with its place among all problems found, and remembers the first of each
 * kind and the first blocking one. The readers then list kept problems, merge both severities back
 * into the order found, or give the first of each kind, and two helpers shape the summary lines.
 */
#include "archive/ArchiveProblems.h"

namespace morvane {

void ProblemList::Add(const ArchiveProblem &problem)
{
    const std::size_t severity = index(problem.severity);
    // The count before this problem is its place among both severities, which KeptInOrder uses to
    // merge the two kept lists.
    const std::uint64_t order = Count();
    ++counts_[severity];
    if (kept_[severity].size() < kKept)
        kept_[severity].emplace_back(order, problem);
    const auto kind = static_cast<std::size_t>(problem.what);
    // The old count is tested, so only a kind's first problem is stored; FirstOfEachKind reports
    // the count minus one as how many more there were.
    if (countOfKind_[severity][kind]++ == 0)
        firstOfKind_[severity][kind] = problem;
    if (problem.blocking && !firstBlocking_)
        firstBlocking_ = problem;
}

std::vector<const ArchiveProblem *> ProblemList::Kept(ProblemSeverity severity) const
{
    std::vector<const ArchiveProblem *> kept;
    kept.reserve(kept_[index(severity)].size());
    for (const auto &[order, problem] : kept_[index(severity)])
        kept.push_back(&problem);
    return kept;
}

std::vector<const ArchiveProblem *> ProblemList::KeptInOrder() const
{
    // Both lists are in the order found: merged, the first kKept of all are kept.
    std::vector<const ArchiveProblem *> merged;
    const auto &damage = kept_[0];
    const auto &differences = kept_[1];
    std::size_t d = 0, n = 0;
    // Example: damage found 0th and 2nd, a difference 1st: 0 < 1 takes damage, 2 > 1 takes the
    // difference, then only damage 2 is left.
    while (merged.size() < kKept && (d < damage.size() || n < differences.size())) {
        const bool takeDamage
            = n == differences.size() || (d < damage.size() && damage[d].first < differences[n].first);
        merged.push_back(takeDamage ? &damage[d++].second : &differences[n++].second);
    }
    return merged;
}

std::vector<std::pair<const ArchiveProblem *, std::uint64_t>> ProblemList::FirstOfEachKind(
    ProblemSeverity severity) const
{
    std::vector<std::pair<const ArchiveProblem *, std::uint64_t>> kinds;
    const std::size_t s = index(severity);
    for (std::size_t kind = 0; kind < ArchiveProblem::kKinds; ++kind)
        if (firstOfKind_[s][kind])
            kinds.emplace_back(&*firstOfKind_[s][kind], countOfKind_[s][kind] - 1);
    return kinds;
}

std::string ProblemsFound(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " problem" : " problems") + " found";
}

std::string MoreProblems(std::uint64_t found, std::size_t shown)
{
    if (found <= shown)
        return {};
    const std::uint64_t more = found - shown;
    return "... and " + std::to_string(more) + (more == 1 ? " more problem" : " more problems");
}

} // namespace morvane
