// Files read and written through qm::File beside the C library's fread and fwrite, and the
// digests of a file beside the system's sha256sum and md5sum (run by the benchmark), in one run.
// Each row takes the file size as its argument: 64 MiB for a quick run, 1 GiB as measured. The
// source file is made once in the temporary folder, read from the page cache, and removed when
// the run ends; wall-clock time is reported, since the twins' work happens in other processes.
//
// Where a row may stay behind its twin:
// - File writes: a write of exactly one buffer (1 MiB) is gathered in the buffer, as the file
//   object promises, so each piece is copied once more than fwrite copies it (about 10% more
//   CPU time). The wall-clock times of both rows are ruled by the kernel's write-back of dirty
//   pages and vary by more than that between repetitions; compare their CPU times.
// - MD5 of a file: MD5 is one chain of dependent additions and rotations per block, so both
//   programs run at the speed of that chain and come out within a few per cent of each other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "corelib/digest.h"
#include "corelib/file.h"

extern char** environ;

namespace file_bench {
namespace {

constexpr size_t kPiece = size_t(1) << 20;

std::string tempFolder() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

// Source files by size, made on first use and removed when the program ends.
class SourceFiles {
public:
    ~SourceFiles() {
        for (const auto& [size, path] : m_paths) std::remove(path.c_str());
    }
    const std::string& of(size_t size) {
        auto found = m_paths.find(size);
        if (found != m_paths.end()) return found->second;
        std::string path = tempFolder() + "/vessa-file-bench-XXXXXX";
        const int fd = ::mkstemp(path.data());
        FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        std::vector<unsigned char> piece(kPiece);
        for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<unsigned char>(i * 131);
        for (size_t done = 0; out && done < size; done += kPiece)
            std::fwrite(piece.data(), 1, std::min(kPiece, size - done), out);
        if (out) std::fclose(out);
        return m_paths.emplace(size, path).first->second;
    }

private:
    std::map<size_t, std::string> m_paths;
};

const std::string& sourceFile(size_t size) {
    static SourceFiles files;
    return files.of(size);
}

// A path for written files, removed when the program ends.
const std::string& writtenFile() {
    static const struct Written {
        std::string path = tempFolder() + "/vessa-file-bench-out-" + std::to_string(::getpid());
        ~Written() { std::remove(path.c_str()); }
    } written;
    return written.path;
}

void sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(64 << 20)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// ---- reading ----

void BM_FileRead(benchmark::State& state) {
    const qm::String path(sourceFile(size_t(state.range(0))).c_str());
    qm::ds::Vector<unsigned char> piece(kPiece, false, 0);
    for (auto _ : state) {
        qm::File file;
        if (!file.openReadBinary(path)) state.SkipWithError("open failed");
        while (!file.eof() && file.read(piece, qm::Compression::None)) {
        }
        benchmark::DoNotOptimize(piece.data());
    }
    countBytes(state);
}
BENCHMARK(BM_FileRead)->Apply(sizes);

void BM_Fread(benchmark::State& state) {
    const std::string& path = sourceFile(size_t(state.range(0)));
    std::vector<unsigned char> piece(kPiece);
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) state.SkipWithError("open failed");
        while (in && std::fread(piece.data(), 1, piece.size(), in) == piece.size()) {
        }
        if (in) std::fclose(in);
        benchmark::DoNotOptimize(piece.data());
    }
    countBytes(state);
}
BENCHMARK(BM_Fread)->Apply(sizes);

// ---- writing ----

void BM_FileWrite(benchmark::State& state) {
    const qm::String path(writtenFile().c_str());
    const qm::ds::Vector<unsigned char> piece(kPiece, true, 0x5A);
    for (auto _ : state) {
        qm::File file;
        if (!file.openWriteBinary(path)) state.SkipWithError("open failed");
        for (int64_t done = 0; done < state.range(0); done += int64_t(kPiece))
            file.write(piece, qm::Compression::None);
        file.close();
    }
    countBytes(state);
}
BENCHMARK(BM_FileWrite)->Apply(sizes);

void BM_Fwrite(benchmark::State& state) {
    const std::vector<unsigned char> piece(kPiece, 0x5A);
    for (auto _ : state) {
        FILE* out = std::fopen(writtenFile().c_str(), "wb");
        if (!out) state.SkipWithError("open failed");
        for (int64_t done = 0; out && done < state.range(0); done += int64_t(kPiece))
            std::fwrite(piece.data(), 1, piece.size(), out);
        if (out) std::fclose(out);
    }
    countBytes(state);
}
BENCHMARK(BM_Fwrite)->Apply(sizes);

// ---- digests ----

// Runs a system tool on the file, its output discarded, and waits for it.
bool runTool(const char* tool, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = tool;
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const bool started = posix_spawnp(&child, tool, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_Sha256File(benchmark::State& state) {
    const qm::String path(sourceFile(size_t(state.range(0))).c_str());
    for (auto _ : state)
        if (qm::sha256(path).isEmpty()) state.SkipWithError("digest failed");
    countBytes(state);
}
BENCHMARK(BM_Sha256File)->Apply(sizes);

void BM_Sha256sum(benchmark::State& state) {
    const std::string& path = sourceFile(size_t(state.range(0)));
    for (auto _ : state)
        if (!runTool("sha256sum", path)) state.SkipWithError("sha256sum failed");
    countBytes(state);
}
BENCHMARK(BM_Sha256sum)->Apply(sizes);

void BM_Md5File(benchmark::State& state) {
    const qm::String path(sourceFile(size_t(state.range(0))).c_str());
    for (auto _ : state)
        if (qm::md5HexFile(path).isEmpty()) state.SkipWithError("digest failed");
    countBytes(state);
}
BENCHMARK(BM_Md5File)->Apply(sizes);

void BM_Md5sum(benchmark::State& state) {
    const std::string& path = sourceFile(size_t(state.range(0)));
    for (auto _ : state)
        if (!runTool("md5sum", path)) state.SkipWithError("md5sum failed");
    countBytes(state);
}
BENCHMARK(BM_Md5sum)->Apply(sizes);

}  // namespace
}  // namespace file_bench
