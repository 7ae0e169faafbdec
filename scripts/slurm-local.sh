#!/usr/bin/env bash
# A one-node Slurm on loopback, in a private folder, without systemd: for the archive test and for
# trying job arrays on one machine. Needs root (slurmd runs the jobs).
#
#   slurm-local.sh start DIR   installs slurm-wlm and munge with apt-get when missing, writes a munge
#                              key and a slurm.conf under DIR, starts munged, slurmctld and slurmd
#                              (their process ids in DIR/pids) and waits, at most 60 s, until the
#                              node is idle. The client commands then need SLURM_CONF=DIR/slurm.conf.
#   slurm-local.sh stop DIR    cancels the jobs left, stops the daemons by their process ids (SIGKILL
#                              after 10 s) and any job step still holding files under DIR.
#
# SLURM_LOCAL_PORT (default 6817) is the controller's port, the next one slurmd's.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
[[ $# -eq 2 ]] || usage
action=$1
dir=$(realpath -m "$2")

stop() {
  export SLURM_CONF="$dir/slurm.conf"
  if [[ -f $dir/pids ]]; then
    # The jobs first, so that their steps end while slurmd still runs.
    if command -v scancel >/dev/null && [[ -f $SLURM_CONF ]]; then
      timeout 10 scancel --quiet --user=root >/dev/null 2>&1 || true
      for _ in $(seq 1 50); do
        [[ -z $(timeout 5 squeue --noheader 2>/dev/null || true) ]] && break
        sleep 0.2
      done
    fi
    local pids
    pids=$(cat "$dir/pids")
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 1 50); do
      local alive=0
      for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
      [[ $alive -eq 0 ]] && break
      sleep 0.2
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    rm -f "$dir/pids"
  fi
  # A job step (slurmstepd and what it runs) that outlived slurmd and still holds a file of ours.
  for proc in /proc/[0-9]*; do
    if ls -l "$proc/fd" 2>/dev/null | grep -q -- "$dir/"; then
      kill -KILL "${proc#/proc/}" 2>/dev/null || true
    fi
  done
}

start() {
  local packages=()
  for package in slurm-wlm munge; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || packages+=("$package")
  done
  if ((${#packages[@]})); then
    echo "slurm-local: installing ${packages[*]}"
    timeout 600 apt-get update -qq
    DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
  fi
  [[ -f $dir/pids ]] && stop
  mkdir -p "$dir"/{munge,state,spool,log}
  chmod 700 "$dir/munge"
  local node port cpus
  node=$(hostname -s)
  port=${SLURM_LOCAL_PORT:-6817}
  cpus=$(nproc)
  # The controller and the node are found by the short host name: it must resolve.
  getent hosts "$node" >/dev/null || echo "127.0.0.1 $node" >>/etc/hosts

  rm -f "$dir/munge/munge.key"
  mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null
  cat >"$dir/slurm.conf" <<EOF
ClusterName=orvella-local
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
MaxArraySize=100001
MpiDefault=none
SwitchType=switch/none
KillWait=10
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$dir/slurm.conf"
  : >"$dir/pids"
  munged --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
    --log-file="$dir/log/munged.log" --seed-file="$dir/munge/munge.seed" --force
  for _ in $(seq 1 50); do [[ -s $dir/munge/munged.pid ]] && break; sleep 0.1; done
  cat "$dir/munge/munged.pid" >>"$dir/pids"
  echo >>"$dir/pids"
  setsid slurmctld -D -c -f "$SLURM_CONF" </dev/null >>"$dir/log/slurmctld.out" 2>&1 &
  echo $! >>"$dir/pids"
  setsid slurmd -D -f "$SLURM_CONF" -N "$node" </dev/null >>"$dir/log/slurmd.out" 2>&1 &
  echo $! >>"$dir/pids"
  # Ready when the node is idle (bounded: a daemon that fails to start ends the wait too).
  for _ in $(seq 1 300); do
    if [[ $(timeout 5 sinfo --noheader --Node --format=%t 2>/dev/null || true) == idle ]]; then
      echo "slurm-local: node $node idle ($cpus CPUs), SLURM_CONF=$SLURM_CONF"
      return 0
    fi
    sleep 0.2
  done
  echo "slurm-local: the node did not become idle within 60 s; logs in $dir/log" >&2
  tail -n 20 "$dir"/log/*.log >&2 || true
  return 1
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
