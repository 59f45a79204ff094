// A source for the viewer's tests: it records each read and answers it from
// the real file on a later turn of the loop (Turn), or in the way the test
// asks: never, twice, late, short, empty or with another request id. Each
// read notes the bytes of the route it was sent with.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "records/patients/TanBufferObject.h"
#include "viewer/TabSourceDicomFileManagerBasis.h"

class TestSource : public TabSourceDicomFileManagerBasis {
public:
    enum class Answer { Normal, Never, Twice, Short, Empty, WrongId, ByteOrderChanged, FileChanged };

    struct Read {
        std::uint32_t id = 0;
        std::string path;
        std::int64_t offset = -1;
        std::int64_t size = -1;
        bool header = false;
        std::vector<std::uint8_t> route;  // the bytes of the route it came with
    };

    void ReadFileRange(std::uint32_t requestId, const std::string& path, const TanBufferObject* route,
                       std::int64_t offset, std::int64_t size, std::uint8_t flag1, std::uint8_t) override
    {
        if (flag1 == kAnotherImage) ++anotherImageReads;
        Read r{requestId, path, offset, size, false, Bytes(route)};
        reads.push_back(r);
        pending.push_back(r);
    }
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const TanBufferObject* route) override
    {
        Read r{requestId, path, -1, -1, true, Bytes(route)};
        reads.push_back(r);
        pending.push_back(r);
    }

    // One turn of the loop: answers the reads made before it, each as the
    // next answer (Normal when none is set). Returns how many were answered.
    std::size_t Turn()
    {
        std::deque<Read> now;
        now.swap(pending);
        std::size_t answered = 0;
        for (const Read& r : now) {
            Answer a = Normal();
            if (a == Answer::Never) continue;
            Deliver(r, a);
            if (a == Answer::Twice) Deliver(r, Answer::Normal);
            ++answered;
        }
        return answered;
    }
    // Turns until nothing is pending (at most `limit`).
    void Drain(int limit = 100000)
    {
        while (!pending.empty() && limit-- > 0) Turn();
    }

    // Answers `r` now (a late reply to an old read).
    void Deliver(const Read& r, Answer a = Answer::Normal)
    {
        std::uint32_t id = a == Answer::WrongId ? r.id + 1000 : r.id;
        if (r.header) {
            auto rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
            if (headerRows)
                headerRows(r.path, *rows);
            else
                rows->AddRow("(0002,0010)", "UI", "0", "path", r.path);
            if (OnHeaderInfoResult) OnHeaderInfoResult(id, std::move(rows));
            return;
        }
        auto buffer = std::make_unique<TanBufferObject>();
        if (a != Answer::Empty) ReadInto(*buffer, r);
        // Short: two thirds cut off, less than any frame asked.
        if (a == Answer::Short && buffer->FSize > 0) buffer->Truncate(buffer->FSize - buffer->FSize / 3);
        const std::uint8_t flag = a == Answer::ByteOrderChanged ? kByteOrderChanged
                                 : a == Answer::FileChanged    ? kFileChanged
                                                               : '1';
        if (OnFileRangeResult) OnFileRangeResult(id, std::move(buffer), flag);
    }

    std::deque<Answer> answers;  // used in order by Turn, then Normal
    // When set, fills the rows of a header read of `path` (else one row
    // naming the path).
    std::function<void(const std::string& path, QVN_dicom::TanDicomFileObjectInfo& rows)> headerRows;
    // Range reads sent with the flag kAnotherImage (a local source asks then).
    std::size_t anotherImageReads = 0;
    std::vector<Read> reads;
    std::deque<Read> pending;

private:
    static std::vector<std::uint8_t> Bytes(const TanBufferObject* route)
    {
        if (route == nullptr || route->FBuffer == nullptr) return {};
        return std::vector<std::uint8_t>(route->FBuffer, route->FBuffer + route->FSize);
    }
    // The bytes of the read straight into the reply (never past the file's end).
    static void ReadInto(TanBufferObject& buffer, const Read& r)
    {
        const int fd = ::open(r.path.c_str(), O_RDONLY);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && r.offset >= 0 && r.offset < st.st_size && r.size > 0) {
            const std::int64_t n = std::min<std::int64_t>(r.size, st.st_size - r.offset);
            if (n <= std::int64_t(UINT32_MAX) && buffer.Assign(std::uint32_t(n))) {
                std::int64_t got = 0;
                while (got < n) {
                    const ssize_t k = ::pread(fd, buffer.FBuffer + got, std::size_t(n - got), r.offset + got);
                    if (k <= 0) break;
                    got += k;
                }
                if (got < n && !buffer.Truncate(std::uint32_t(n - got))) buffer.Clear();
            }
        }
        ::close(fd);
    }

    Answer Normal()
    {
        if (answers.empty()) return Answer::Normal;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};
