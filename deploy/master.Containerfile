# A region's master: lobby, room list, matchmaking and join routing over UDP 5055.
# Build from the repository's top folder:
#   podman build -f deploy/master.Containerfile -t arena-master .
# Run (the Redis password, if any, as a secret file):
#   podman run -p 5055:5055/udp arena-master --region eu --redis 10.0.0.5:6379
FROM debian:12 AS build
WORKDIR /src
COPY . .
RUN bash -c 'source scripts/setup.sh && apt-get update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${ARENA_PACKAGES[@]}"' && \
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DARENA_TESTS=OFF \
        -DARENA_BENCH=OFF && \
    cmake --build build/release --target arena-server

FROM debian:12-slim
RUN apt-get update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libenet7 \
        libhiredis0.14 && \
    rm -rf /var/lib/apt/lists/* && useradd --system arena
COPY --from=build /src/build/release/src/platform/net/arena-server /usr/local/bin/arena-server
USER arena
EXPOSE 5055/udp
ENTRYPOINT ["arena-server", "--role", "master", "--host", "0.0.0.0", "--port", "5055"]
