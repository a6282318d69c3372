// The x86-64 host forms of the hot flag computations against the portable
// C forms, which are the reference: every size and operation over the edge
// operands (each pair of them) and random pairs, with registers and with
// immediates as the source, and with bits above the size that must not count;
// the shifts and rotates at every count the host form takes.
#include "cpu/semantics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)

constexpr uint32_t kEdges[] = {
	0,          1,          0xFFFFFFFF, 0x7F,       0x80,       0xFF,       0x7FFF,     0x8000,     0xFFFF,
	0x7FFFFFFF, 0x80000000, 0x00000100, 0x00010000, 0x0000FF80, 0xFFFF7FFF, 0x12345680, 0xDEAD8000, 0x7FFFFF7F,
};

struct Outcome {
	uint32_t result, flags, x;
	bool operator==(const Outcome &) const = default;
};

// One operation in one form, with a common signature: for the shifts and
// rotates the source is the count; x and flags are the X and NZVC words
// before the operation. Never inlined, so the operands reach the host
// instructions in registers.
using Form = Outcome (*)(uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t flags);
template <auto F>
[[gnu::noinline]] Outcome Binary(uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, src, size, o.flags);
	return o;
}
template <auto F>
[[gnu::noinline]] Outcome Extended(uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, src, x, size, o.flags);
	return o;
}
template <auto F>
[[gnu::noinline]] Outcome Compare(uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t)
{
	return {0, F(dst, src, size), x};
}
template <auto F>
[[gnu::noinline]] Outcome Negate(uint32_t dst, uint32_t, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, size, o.flags);
	return o;
}
template <auto F>
[[gnu::noinline]] Outcome NegateExtended(uint32_t dst, uint32_t, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, x, size, o.flags);
	return o;
}
template <auto F>
[[gnu::noinline]] Outcome Test(uint32_t dst, uint32_t, int size, uint32_t x, uint32_t)
{
	return {0, F(dst, size), x};
}
template <auto F>
[[gnu::noinline]] Outcome Shift(uint32_t dst, uint32_t count, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, static_cast<int>(count), size, o.flags, o.x);
	return o;
}
template <auto F>
[[gnu::noinline]] Outcome Rotate(uint32_t dst, uint32_t count, int size, uint32_t x, uint32_t flags)
{
	Outcome o{0, flags, x};
	o.result = F(dst, static_cast<int>(count), size, o.flags);
	return o;
}

enum class Kind {
	Plain,
	Extended, // with X in, Z only cleared
	Counted,  // a shift or rotate
};
struct Operation {
	const char *name;
	Kind kind;
	Form portable, host, public_form;
};
const Operation kOperations[] = {
	{"add", Kind::Plain, Binary<sem_add_portable>, Binary<sem_x86_add>, Binary<sem_add>},
	{"sub", Kind::Plain, Binary<sem_sub_portable>, Binary<sem_x86_sub>, Binary<sem_sub>},
	{"cmp", Kind::Plain, Compare<sem_cmp_flags_portable>, Compare<sem_x86_cmp_flags>, Compare<sem_cmp_flags>},
	{"neg", Kind::Plain, Negate<sem_neg_portable>, Negate<sem_x86_neg>, Negate<sem_neg>},
	{"nz", Kind::Plain, Test<sem_nz_portable>, Test<sem_x86_nz>, Test<sem_nz>},
	{"addx", Kind::Extended, Extended<sem_addx_portable>, Extended<sem_x86_addx>, Extended<sem_addx>},
	{"subx", Kind::Extended, Extended<sem_subx_portable>, Extended<sem_x86_subx>, Extended<sem_subx>},
	// NEGX has no host form of its own: it is SUBX from 0
	{"negx", Kind::Extended, NegateExtended<sem_negx_portable>, NegateExtended<sem_negx>, NegateExtended<sem_negx>},
	{"lsl", Kind::Counted, Shift<sem_lsl_portable>, Shift<sem_x86_lsl>, Shift<sem_lsl>},
	{"lsr", Kind::Counted, Shift<sem_lsr_portable>, Shift<sem_x86_lsr>, Shift<sem_lsr>},
	{"asl", Kind::Counted, Shift<sem_asl_portable>, Shift<sem_x86_asl>, Shift<sem_asl>},
	{"asr", Kind::Counted, Shift<sem_asr_portable>, Shift<sem_x86_asr>, Shift<sem_asr>},
	{"rol", Kind::Counted, Rotate<sem_rol_portable>, Rotate<sem_x86_rol>, Rotate<sem_rol>},
	{"ror", Kind::Counted, Rotate<sem_ror_portable>, Rotate<sem_x86_ror>, Rotate<sem_ror>},
};

std::string Describe(const char *name, uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t flags,
                     const Outcome &o)
{
	char text[192];
	std::snprintf(text, sizeof text, "%s.%c dst=%08X src=%08X x=%03X flags=%04X -> result %08X flags %04X x %03X",
	              name, "bwl"[size], dst, src, x, flags, o.result, o.flags, o.x);
	return text;
}

// Collects the differences from the reference and reports the first few of
// them (a wrong form differs on thousands of operands).
class Mismatches {
public:
	void Check(const Operation &op, uint32_t dst, uint32_t src, int size, uint32_t x, uint32_t flags,
	           const Outcome &outcome)
	{
		const Outcome reference = op.portable(dst, src, size, x, flags);
		if (outcome == reference)
			return;
		if (count_++ < 8)
			text_ += "\n  got " + Describe(op.name, dst, src, size, x, flags, outcome) + ", portable " +
			         Describe(op.name, dst, src, size, x, flags, reference);
	}
	~Mismatches() { EXPECT_EQ(count_, 0) << "first differences:" << text_; }

private:
	int count_ = 0;
	std::string text_;
};

std::vector<std::pair<uint32_t, uint32_t>> OperandPairs()
{
	std::vector<std::pair<uint32_t, uint32_t>> pairs;
	for (uint32_t dst : kEdges)
		for (uint32_t src : kEdges)
			pairs.emplace_back(dst, src);
	std::mt19937 random(68000);
	for (int i = 0; i < 4000; ++i) {
		const uint32_t dst = random(), src = random();
		pairs.emplace_back(dst, src);
		// Random low parts around the sign boundaries of each size
		pairs.emplace_back(dst ^ (src & 0x80808080u), src & 0xFFFF01FFu);
	}
	return pairs;
}

// Runs `form` of each operation: the arithmetic over the operand pairs (with
// extend: with X clear and set, after flags with Z clear and set), the shifts
// and rotates over a sample of the same operands at the counts from
// first_count to last_count (past 63: to the size's bits - 1), with X clear
// and set.
void CompareWithPortable(Form Operation::*form, int first_count, int last_count)
{
	const auto pairs = OperandPairs();
	Mismatches mismatches;
	for (const Operation &op : kOperations)
		for (int size = 0; size < 3; ++size)
			for (const auto &[dst, src] : pairs) {
				switch (op.kind) {
				case Kind::Plain: mismatches.Check(op, dst, src, size, 0, 0, (op.*form)(dst, src, size, 0, 0)); break;
				case Kind::Extended: // X is bit 8 of its word: the other bits do not count
					for (uint32_t x : {0u, CCR_X, 0xC001u, 0xC101u})
						for (uint32_t flags : {0u, CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C})
							mismatches.Check(op, dst, src, size, x, flags, (op.*form)(dst, src, size, x, flags));
					break;
				case Kind::Counted:
					if (src & 0xF0) // a sample of the operands for each count
						break;
					const int last = last_count > 63 ? sem_bits(size) - 1 : last_count;
					for (int count = first_count; count <= last; ++count)
						for (uint32_t x : {0u, CCR_X})
							mismatches.Check(op, dst, count, size, x, 0, (op.*form)(dst, count, size, x, 0));
					break;
				}
			}
}

TEST(SemanticsX86, HostFormsMatchThePortableForms) { CompareWithPortable(&Operation::host, 1, 64); }

// The public functions take the host form where it applies (the other
// counts go to the portable form); both give the reference's values.
TEST(SemanticsX86, PublicFunctionsGiveTheReferenceValues)
{
	CompareWithPortable(&Operation::public_form, 0, 63);
	static_assert(sem_cmp_flags(0, 1, 0) == (CCR_NZVC_N | CCR_NZVC_C));
	static_assert(sem_nz(0x8000, 1) == CCR_NZVC_N);
}

// A source the compiler knows goes into the instruction as an immediate
// (reduced to the size): each one here is a constant at the call.
template <uint32_t Src>
void CheckImmediateSource(const std::vector<std::pair<uint32_t, uint32_t>> &pairs)
{
	Mismatches mismatches;
	for (const auto &pair : pairs) {
		const uint32_t dst = pair.first;
		for (int size = 0; size < 3; ++size) {
			Outcome o{0, 0, 0};
			o.result = sem_x86_add(dst, Src, size, o.flags);
			mismatches.Check(kOperations[0], dst, Src, size, 0, 0, o);
			o.result = sem_x86_sub(dst, Src, size, o.flags);
			mismatches.Check(kOperations[1], dst, Src, size, 0, 0, o);
			mismatches.Check(kOperations[2], dst, Src, size, 0, 0, {0, sem_x86_cmp_flags(dst, Src, size), 0});
		}
	}
}

template <uint32_t... Sources>
void CheckImmediateSources()
{
	const auto pairs = OperandPairs();
	(CheckImmediateSource<Sources>(pairs), ...);
}

TEST(SemanticsX86, ImmediateSourcesMatchThePortableForms)
{
	CheckImmediateSources<1, 8, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
	                      0x12345680>();
}

#else

TEST(SemanticsX86, HostFormsMatchThePortableForms) { GTEST_SKIP() << "not an x86-64 host"; }

#endif

} // namespace
