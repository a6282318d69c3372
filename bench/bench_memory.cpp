// RAM accesses through the bank map: long, word and byte reads and writes
// over 4 MB of ST RAM, as the CPU core's plain access functions make them.
// Each access counts as one 4-cycle bus access of an 8 MHz 68000.
#include <cinttypes>
#include <cstdio>

#include "cpu/cpuconfig.h"
#include "host/hostclock.h"
#include "memory.h"

namespace {

constexpr uint32_t FIRST = 0x010000;  // above the system area
constexpr uint32_t END = 0x400000;    // 4 MB of ST RAM
constexpr int PASSES = 24;
constexpr double CYCLES_PER_ACCESS = 4.0;
constexpr double CPU_MHZ = 8.0;

volatile uint32_t sink;

struct Workload {
	const char *name;
	uint32_t step;
	uint64_t (*run)(uint32_t step); // returns the number of accesses
};

// Reads every `step` bytes through one accessor; the sum keeps the reads alive.
template <uint32_t (*Get)(uint32_t)>
uint64_t Reads(uint32_t step)
{
	uint32_t sum = 0;
	for (uint32_t a = FIRST; a < END; a += step)
		sum += Get(a);
	sink = sum;
	return (END - FIRST) / step;
}

template <void (*Put)(uint32_t, uint32_t)>
uint64_t Writes(uint32_t step)
{
	for (uint32_t a = FIRST; a < END; a += step)
		Put(a, a);
	return (END - FIRST) / step;
}

constexpr Workload workloads[] = {
	{"long read", 4, Reads<get_long>},   {"word read", 2, Reads<get_word>},   {"byte read", 1, Reads<get_byte>},
	{"long write", 4, Writes<put_long>}, {"word write", 2, Writes<put_word>}, {"byte write", 1, Writes<put_byte>},
};

} // namespace

int main()
{
	Memory_Init();
	current_cpu_config.address_24bit = 1;
	Memory_InitMap(END, 0, 0xE00000);

	printf("%-11s %16s %14s %10s\n", "access", "accesses/s", "emulated MHz", "x real");
	uint64_t all_accesses = 0;
	int64_t all_micros = 0;
	for (const Workload &w : workloads) {
		w.run(w.step); // warm the caches
		const int64_t start = HostClock_Micros();
		uint64_t accesses = 0;
		for (int pass = 0; pass < PASSES; pass++)
			accesses += w.run(w.step);
		int64_t micros = HostClock_Micros() - start;
		if (micros <= 0)
			micros = 1;
		const double per_second = static_cast<double>(accesses) * 1e6 / static_cast<double>(micros);
		const double mhz = per_second * CYCLES_PER_ACCESS / 1e6;
		printf("%-11s %16.0f %14.1f %10.2f\n", w.name, per_second, mhz, mhz / CPU_MHZ);
		all_accesses += accesses;
		all_micros += micros;
	}
	const double mhz = static_cast<double>(all_accesses) * CYCLES_PER_ACCESS / static_cast<double>(all_micros);
	printf("%-11s %16.0f %14.1f %10.2f\n", "all", mhz * 1e6 / CYCLES_PER_ACCESS, mhz, mhz / CPU_MHZ);
	Memory_UnInit();
	return 0;
}
