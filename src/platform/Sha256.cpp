/*
 * Feeds bytes to one OpenSSL digest context, which the object owns from constructor to destructor.
 * Taking a digest also restarts the context, so one object can hash several streams in turn.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace platform {

namespace {

EVP_MD_CTX* Context(void* context) { return static_cast<EVP_MD_CTX*>(context); }

void Begin(EVP_MD_CTX* context)
{
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

}  // namespace

Sha256::Sha256() : FContext(EVP_MD_CTX_new())
{
    if (FContext == nullptr) throw std::bad_alloc();
    Begin(Context(FContext));
}

Sha256::~Sha256() { EVP_MD_CTX_free(Context(FContext)); }

void Sha256::Update(const void* data, std::size_t size)
{
    if (size > 0) EVP_DigestUpdate(Context(FContext), data, size);
}

Sha256::Digest Sha256::Final()
{
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context(FContext), digest.data(), &length);
    // EVP_DigestFinal_ex leaves the context finished; without a new initialisation it could not
    // take the bytes of the next stream.
    Begin(Context(FContext));
    return digest;
}

Sha256::Digest Sha256::Of(const void* data, std::size_t size)
{
    Sha256 hash;
    hash.Update(data, size);
    return hash.Final();
}

}  // namespace platform
