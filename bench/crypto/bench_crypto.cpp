// Our key derivation and ciphers next to OpenSSL doing the same work. The ratios are what
// matters: PasswordToKey against one digest of the expanded megabyte, our AES-CFB and
// DES-CBC against OpenSSL's EVP ciphers on messages of 1500 bytes.
#include "snmp/crypto/aes.h"
#include "snmp/crypto/des.h"
#include "snmp/crypto/usm_keys.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace Snmp;

namespace {

// One mebibyte (1 048 576 bytes); each PasswordToKey call and each reference digest is credited
// with this many bytes, so their throughputs compare directly.
constexpr size_t ExpandedLength = 0x100000;
// Every cipher row reports bytes processed against these 1500 bytes, the DES rows too although
// they encrypt 1504, so the per-byte rates line up.
constexpr size_t MessageLength = 1500;

// Ten bytes, which the reference buffer repeats: byte i is Password[i % 10], so byte 23 is
// Password[3], 'l'.
const TBytes Password = {'m', 'a', 'p', 'l', 'e', 's', 'y', 'r', 'u', 'p'};

struct TDigestCase {
    TSnmpAuthProtocol Protocol;
    const char* OpenSslName;
};

// The index into this table is the benchmark argument, and DenseRange(0, 5) visits exactly these
// six entries; a new entry also needs the range end raised.
constexpr TDigestCase DigestCases[] = {
    {TSnmpAuthProtocol::authMD5, "MD5"},       {TSnmpAuthProtocol::authSHA1, "SHA1"},
    {TSnmpAuthProtocol::authSHA224, "SHA224"}, {TSnmpAuthProtocol::authSHA256, "SHA256"},
    {TSnmpAuthProtocol::authSHA384, "SHA384"}, {TSnmpAuthProtocol::authSHA512, "SHA512"},
};

// Deterministic filler for keys, IVs and messages: byte i is (i * 31 + 7) truncated to 8 bits, so
// i = 0 gives 7 and i = 9 gives 286 - 256 = 30.
TBytes Pattern(size_t ALength)
{
    TBytes bytes(ALength);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

void BM_PasswordToKey(benchmark::State& AState)
{
    // range(0) runs from 0 to 5 and picks the hash; a wider range would index past the table.
    const TDigestCase& c = DigestCases[AState.range(0)];
    AState.SetLabel(c.OpenSslName);
    for (auto _ : AState)
        benchmark::DoNotOptimize(PasswordToKey(c.Protocol, Password));
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * ExpandedLength));
}
BENCHMARK(BM_PasswordToKey)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The reference: one EVP digest of the already expanded buffer.
void BM_OpenSslDigestOf1MiB(benchmark::State& AState)
{
    const TDigestCase& c = DigestCases[AState.range(0)];
    AState.SetLabel(c.OpenSslName);
    const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> digest(EVP_MD_fetch(nullptr, c.OpenSslName, nullptr),
                                                                 EVP_MD_free);
    // Filled before the timed loop, so only the digest itself is measured.
    TBytes expanded(ExpandedLength);
    for (size_t i = 0; i < expanded.size(); ++i)
        expanded[i] = Password[i % Password.size()];
    // EVP_MAX_MD_SIZE holds the largest digest of the table, SHA512's 64 bytes.
    unsigned char output[EVP_MAX_MD_SIZE];
    for (auto _ : AState) {
        // EVP_Digest returns 1 on success; any other result ends the run with an exception.
        if (EVP_Digest(expanded.data(), expanded.size(), output, nullptr, digest.get(), nullptr) != 1)
            throw std::runtime_error("EVP_Digest failed");
        benchmark::DoNotOptimize(output);
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * ExpandedLength));
}
BENCHMARK(BM_OpenSslDigestOf1MiB)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_AesCfbEncrypt(benchmark::State& AState)
{
    // The argument is the key length: 16 for AES-128, 32 for AES-256, matching Arg(16) and
    // Arg(32).
    const TBytes key = Pattern(static_cast<size_t>(AState.range(0)));
    const TBytes iv = Pattern(16);
    const TBytes plain = Pattern(MessageLength);
    for (auto _ : AState)
        benchmark::DoNotOptimize(AesCfbEncrypt(key, iv, plain));
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * MessageLength));
}
BENCHMARK(BM_AesCfbEncrypt)->Arg(16)->Arg(32);

void BM_AesCfbDecrypt(benchmark::State& AState)
{
    const TBytes key = Pattern(16);
    const TBytes iv = Pattern(16);
    // CFB decryption takes any byte string, so filler works as ciphertext without an encryption
    // first.
    const TBytes cipher = Pattern(MessageLength);
    for (auto _ : AState)
        benchmark::DoNotOptimize(AesCfbDecrypt(key, iv, cipher));
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * MessageLength));
}
BENCHMARK(BM_AesCfbDecrypt);

void BM_DesCbcEncrypt(benchmark::State& AState)
{
    const TBytes key = Pattern(16);
    // Eight bytes, one DES block.
    const TBytes iv = Pattern(8);
    const TBytes plain = Pattern(MessageLength);
    for (auto _ : AState)
        benchmark::DoNotOptimize(DesCbcEncrypt(key, iv, plain));
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * MessageLength));
}
BENCHMARK(BM_DesCbcEncrypt);

void BM_DesCbcDecrypt(benchmark::State& AState)
{
    const TBytes key = Pattern(16);
    const TBytes iv = Pattern(8);
    // Decryption input must be whole 8-byte blocks: (1500 + 7) / 8 * 8 = 188 * 8 = 1504.
    const TBytes cipher = Pattern((MessageLength + 7) / 8 * 8);
    for (auto _ : AState)
        benchmark::DoNotOptimize(DesCbcDecrypt(key, iv, cipher));
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * MessageLength));
}
BENCHMARK(BM_DesCbcDecrypt);

// One message per iteration as a client would do it: a fresh context with key and IV, the
// whole message, the final call. 1500 is a multiple of 4 but not of 8, so the DES reference
// gets the 1504 bytes that our zero padding produces.
void OpenSslCipherBenchmark(benchmark::State& AState, const char* AName, size_t AKeyLength, size_t AIvLength,
                            size_t AInputLength)
{
    // Null when no loaded provider offers the cipher, which turns into a skipped row.
    const std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(nullptr, AName, nullptr),
                                                                         EVP_CIPHER_free);
    if (!cipher) {
        AState.SkipWithError((std::string(AName) + " is not available in this OpenSSL").c_str());
        return;
    }
    const TBytes key = Pattern(AKeyLength);
    const TBytes iv = Pattern(AIvLength);
    const TBytes input = Pattern(AInputLength);
    // Sixteen spare bytes beyond the input give the update and final calls room to write.
    TBytes output(AInputLength + 16);
    // Made once; EVP_EncryptInit_ex2 resets it with key and IV each iteration, so allocation stays
    // outside the timed loop.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                 EVP_CIPHER_CTX_free);
    for (auto _ : AState) {
        int length = 0;
        int tail = 0;
        // Padding is switched off, so the input must already be whole blocks, hence 1504 bytes for
        // DES; the || chain stops at the first failing call.
        if (EVP_EncryptInit_ex2(context.get(), cipher.get(), key.data(), iv.data(), nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
            EVP_EncryptUpdate(context.get(), output.data(), &length, input.data(), static_cast<int>(input.size())) != 1 ||
            EVP_EncryptFinal_ex(context.get(), output.data() + length, &tail) != 1)
            throw std::runtime_error("EVP encryption failed");
        benchmark::DoNotOptimize(output.data());
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * MessageLength));
}

void BM_OpenSslAes128Cfb(benchmark::State& AState)
{
    OpenSslCipherBenchmark(AState, "AES-128-CFB", 16, 16, MessageLength);
}
BENCHMARK(BM_OpenSslAes128Cfb);

void BM_OpenSslAes256Cfb(benchmark::State& AState)
{
    OpenSslCipherBenchmark(AState, "AES-256-CFB", 32, 16, MessageLength);
}
BENCHMARK(BM_OpenSslAes256Cfb);

// OpenSSL 3 keeps single DES in its legacy provider; it is loaded here when it is installed.
void BM_OpenSslDesCbc(benchmark::State& AState)
{
    // Static, so the load is tried once per process; retain_fallbacks = 1 keeps the default
    // provider usable next to the legacy one.
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    if (legacy == nullptr) {
        AState.SkipWithError("OpenSSL's legacy provider (single DES) is not available");
        return;
    }
    // DES takes an 8-byte key and 8-byte IV, and the input is rounded up to whole blocks.
    OpenSslCipherBenchmark(AState, "DES-CBC", 8, 8, (MessageLength + 7) / 8 * 8);
}
BENCHMARK(BM_OpenSslDesCbc);

} // namespace

// Supplies main, which parses the benchmark library's flags and runs every registered benchmark.
BENCHMARK_MAIN();
