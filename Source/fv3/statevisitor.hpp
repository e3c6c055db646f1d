#pragma once

namespace fv3
{

/** Is shown every ring of samples an object holds on its signal path (its delay lines, and
    its filters' states as rings of one), so that a caller can tell whether anything of a tail
    is left anywhere. Each ring comes with the slot of its oldest sample: in that order, what a
    ring holds does not depend on where its writing happens to have got to. */
class statevisitor
{
public:
    virtual ~statevisitor() = default;

    /** The `count` samples of `ring` (none when count is 0), oldest first from slot `oldest`
        (0 .. count - 1) on, round the ring's end. */
    virtual void visit (const float* ring, long count, long oldest) noexcept = 0;

    /** A single value (a filter's state). */
    void visit (const float& value) noexcept { visit (&value, 1, 0); }
};

} // namespace fv3
