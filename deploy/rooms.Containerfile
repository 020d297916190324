# A room process: holds the rooms its region's master sends players to, over UDP 5056.
# Build from the repository's top folder:
#   podman build -f deploy/rooms.Containerfile -t arena-rooms .
# Run (--public-address is where players reach this container from outside):
#   podman run -p 5056:5056/udp arena-rooms --region eu --redis 10.0.0.5:6379 \
#       --public-address 203.0.113.7:5056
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
EXPOSE 5056/udp
ENTRYPOINT ["arena-server", "--role", "rooms", "--host", "0.0.0.0", "--port", "5056"]
