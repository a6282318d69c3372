// The x86-64 host forms of the hot flag computations against the portable
// C forms, which are the reference: every size and operation over the edge
// operands (each pair of them) and random pairs, with registers and with
// immediates as the source, and with bits above the size that must not count.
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

enum class Op { Add, Sub, Cmp, Neg, Nz };
constexpr Op kOps[] = {Op::Add, Op::Sub, Op::Cmp, Op::Neg, Op::Nz};
const char *const kOpNames[] = {"add", "sub", "cmp", "neg", "nz"};

struct Outcome {
	uint32_t result, flags;
	bool operator==(const Outcome &) const = default;
};

Outcome Portable(Op op, uint32_t dst, uint32_t src, int size)
{
	Outcome o{0, 0};
	switch (op) {
	case Op::Add: o.result = sem_add_portable(dst, src, size, o.flags); break;
	case Op::Sub: o.result = sem_sub_portable(dst, src, size, o.flags); break;
	case Op::Cmp: o.flags = sem_cmp_flags_portable(dst, src, size); break;
	case Op::Neg: o.result = sem_neg_portable(dst, size, o.flags); break;
	case Op::Nz: o.flags = sem_nz_portable(dst, size); break;
	}
	return o;
}

// Never inlined, so the operands reach the host instructions in registers.
[[gnu::noinline]] Outcome Host(Op op, uint32_t dst, uint32_t src, int size)
{
	Outcome o{0, 0};
	switch (op) {
	case Op::Add: o.result = sem_x86_add(dst, src, size, o.flags); break;
	case Op::Sub: o.result = sem_x86_sub(dst, src, size, o.flags); break;
	case Op::Cmp: o.flags = sem_x86_cmp_flags(dst, src, size); break;
	case Op::Neg: o.result = sem_x86_neg(dst, size, o.flags); break;
	case Op::Nz: o.flags = sem_x86_nz(dst, size); break;
	}
	return o;
}

std::string Describe(Op op, uint32_t dst, uint32_t src, int size, const Outcome &o)
{
	char text[128];
	std::snprintf(text, sizeof text, "%s.%c dst=%08X src=%08X -> result %08X flags %04X",
	              kOpNames[static_cast<int>(op)], "bwl"[size], dst, src, o.result, o.flags);
	return text;
}

// Collects the differences from the reference and reports the first few of
// them (a wrong form differs on thousands of operands).
class Mismatches {
public:
	void Check(Op op, uint32_t dst, uint32_t src, int size, const Outcome &host)
	{
		const Outcome reference = Portable(op, dst, src, size);
		if (host == reference)
			return;
		if (count_++ < 8)
			text_ += "\n  host " + Describe(op, dst, src, size, host) + ", portable " +
			         Describe(op, dst, src, size, reference);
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

TEST(SemanticsX86, RegisterOperandsMatchThePortableForms)
{
	const auto pairs = OperandPairs();
	Mismatches mismatches;
	for (Op op : kOps)
		for (int size = 0; size < 3; ++size)
			for (const auto &[dst, src] : pairs)
				mismatches.Check(op, dst, src, size, Host(op, dst, src, size));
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
			Outcome o{0, 0};
			o.result = sem_x86_add(dst, Src, size, o.flags);
			mismatches.Check(Op::Add, dst, Src, size, o);
			o.result = sem_x86_sub(dst, Src, size, o.flags);
			mismatches.Check(Op::Sub, dst, Src, size, o);
			mismatches.Check(Op::Cmp, dst, Src, size, {0, sem_x86_cmp_flags(dst, Src, size)});
		}
	}
}

TEST(SemanticsX86, ImmediateSourcesMatchThePortableForms)
{
	const auto pairs = OperandPairs();
	CheckImmediateSource<1>(pairs);
	CheckImmediateSource<8>(pairs);
	CheckImmediateSource<0x7F>(pairs);
	CheckImmediateSource<0x80>(pairs);
	CheckImmediateSource<0xFF>(pairs);
	CheckImmediateSource<0x7FFF>(pairs);
	CheckImmediateSource<0x8000>(pairs);
	CheckImmediateSource<0xFFFF>(pairs);
	CheckImmediateSource<0x7FFFFFFF>(pairs);
	CheckImmediateSource<0x80000000>(pairs);
	CheckImmediateSource<0xFFFFFFFF>(pairs);
	CheckImmediateSource<0x12345680>(pairs);
}

// The public functions pick the host form for variable operands and the
// portable one for known ones; both give the reference's values.
TEST(SemanticsX86, PublicFunctionsGiveTheReferenceValues)
{
	Mismatches mismatches;
	for (const auto &[dst, src] : OperandPairs())
		for (int size = 0; size < 3; ++size) {
			Outcome o{0, 0};
			o.result = sem_add(dst, src, size, o.flags);
			mismatches.Check(Op::Add, dst, src, size, o);
			o.result = sem_sub(dst, src, size, o.flags);
			mismatches.Check(Op::Sub, dst, src, size, o);
			mismatches.Check(Op::Cmp, dst, src, size, {0, sem_cmp_flags(dst, src, size)});
			o.result = sem_neg(dst, size, o.flags);
			mismatches.Check(Op::Neg, dst, src, size, o);
			mismatches.Check(Op::Nz, dst, src, size, {0, sem_nz(dst, size)});
		}
	static_assert(sem_cmp_flags(0, 1, 0) == (CCR_NZVC_N | CCR_NZVC_C));
	static_assert(sem_nz(0x8000, 1) == CCR_NZVC_N);
}

#else

TEST(SemanticsX86, RegisterOperandsMatchThePortableForms) { GTEST_SKIP() << "not an x86-64 host"; }

#endif

} // namespace
